// Writes the test suite's infected shop and blog sites (tests/support/infected_sites.h) under a
// folder, as large as asked, for bench/census_labels.sh.
// Usage: infected_tree FOLDER SHOP_PAGES BLOG_PAGES
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/support/infected_sites.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: infected_tree FOLDER SHOP_PAGES BLOG_PAGES\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const auto write = [&](const char* name, const carvemontrix::test::InfectedSite& site) {
    for (const auto& [path, text] : site.files) {
      const fs::path file = fs::path(argv[1]) / name / path;
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << text;
    }
  };
  write("shop", carvemontrix::test::MakeShopSite(std::atoi(argv[2])));
  write("blog", carvemontrix::test::MakeBlogSite(std::atoi(argv[3])));
  return 0;
}
