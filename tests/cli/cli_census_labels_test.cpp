// The census's labels on infected sites, as a site owner meets them: the keep-list the census
// drafts (--suggest-keep) keeps the site's own fragments and none of the campaigns', read back
// as --keep-file reads it, and cleaning with it leaves the site's own bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "cli/backup/sha256.h"
#include "cli/cli_run.h"
#include "cli/keep_list.h"
#include "tests/support/cli_program_test.h"
#include "tests/support/infected_sites.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

class CliCensusLabels : public CliProgramTest {
 protected:
  void WriteSite(const InfectedSite& site) {
    for (const auto& [path, text] : site.files) folder_.Write("site/" + path, text);
  }

  KeepList ReadList(const std::string& name) {
    std::string error;
    std::optional<KeepList> list = KeepList::Parse(folder_.Read(name), error);
    EXPECT_TRUE(list) << error;
    return list ? *list : KeepList();
  }

  // The bytes a dry run over the site would remove, with the keep-list `keep` (none: empty).
  std::uint64_t Removed(const std::string& keep) {
    std::vector<std::string> arguments{"-r", "-n", "--json", "--quiet", "--summary"};
    if (!keep.empty()) arguments.insert(arguments.end(), {"--keep-file", keep});
    arguments.push_back("site");
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::smatch match;
    EXPECT_TRUE(std::regex_search(result.out, match,
                                  std::regex(R"("bytes_before": (\d+), "bytes_after": (\d+))")))
        << result.out;
    return match.empty() ? 0 : std::stoull(match[1]) - std::stoull(match[2]);
  }
};

// Whether the list keeps the fragment as a cleaner asks of it.
bool Keeps(const KeepList& list, const SiteFragment& fragment) {
  return fragment.kind == FragmentKind::Http ? list.Keeps(fragment.kind, fragment.text + "/")
                                             : list.Keeps(fragment.kind, fragment.text);
}

// A keep-list of every fragment of the site's own: what an owner who judged each one right
// would keep.
std::string IdealList(const InfectedSite& site) {
  std::string list;
  for (const auto& [fragment, files] : site.own)
    list +=
        (fragment.kind == FragmentKind::Http ? "host:" + fragment.text : Sha256Hex(fragment.text)) +
        "\n";
  return list;
}

struct SiteCase {
  std::string_view name;
  InfectedSite (*make)(int pages);
  int pages;
  // Own fragments the draft may leave commented out for the owner (unsure), by text.
  std::vector<std::string> unsureOwn;
};

TEST_F(CliCensusLabels, TheDraftedKeepListKeepsTheSitesOwnAndNoCampaign) {
  const SiteCase cases[] = {
      {"shop", MakeShopSite, 150, {}},
      // Links out of one post in six: a foreign host each, in few pages.
      {"blog",
       MakeBlogSite,
       120,
       {"en.wikipedia.org", "news.example.net", "docs.python.org", "www.bbc.co.uk", "habr.com",
        "lenta.ru"}},
  };
  for (const SiteCase& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    fs::remove_all(folder_.path() / "site");
    fs::remove(folder_.path() / "keep.txt");
    const InfectedSite site = c.make(c.pages);
    WriteSite(site);
    ASSERT_GE(site.injected.size(), 4u);

    const ProgramResult census =
        Run({"-r", "-n", "--census", "--quiet", "--suggest-keep", "keep.txt", "site"});
    ASSERT_EQ(census.exitCode, 0) << census.errors;
    EXPECT_NE(census.errors.find("carvemontrix-cli: keep-list draft keep.txt: "), std::string::npos)
        << census.errors;
    const KeepList drafted = ReadList("keep.txt");
    for (const auto& [fragment, files] : site.injected)
      EXPECT_FALSE(Keeps(drafted, fragment)) << fragment.text << "\n" << census.out;
    for (const auto& [fragment, files] : site.own) {
      const bool unsure =
          std::find(c.unsureOwn.begin(), c.unsureOwn.end(), fragment.text) != c.unsureOwn.end();
      EXPECT_EQ(Keeps(drafted, fragment), !unsure) << fragment.text << "\n" << census.out;
    }
    // Every line of the draft parses as --keep-file reads it, and the campaigns' hosts show
    // nowhere in a line it keeps.
    for (const auto& [fragment, files] : site.injected) {
      if (fragment.kind != FragmentKind::Http) continue;
      EXPECT_EQ(folder_.Read("keep.txt").find("\n" + Sha256Hex("http://" + fragment.text)),
                std::string::npos);
    }

    // In bytes: what the draft keeps of what the defaults remove of the site's own.
    folder_.Write("ideal.txt", IdealList(site));
    const std::uint64_t all = Removed(""), campaigns = Removed("ideal.txt"),
                        drafted_ = Removed("keep.txt");
    ASSERT_GT(all, campaigns);
    const double kept = static_cast<double>(all - drafted_) / static_cast<double>(all - campaigns);
    EXPECT_GE(kept, 0.95) << all << " " << campaigns << " " << drafted_;
    EXPECT_GE(drafted_, campaigns);
    RecordProperty(std::string(c.name) + "_own_bytes_kept_percent", std::to_string(kept * 100));
  }
}

// A real clean with the draft: the campaigns are gone from every page, the site's own
// fragments stay in each page they were in.
TEST_F(CliCensusLabels, CleaningWithTheDraftLeavesTheSitesOwnFragmentsInTheirPages) {
  const InfectedSite site = MakeShopSite(60);
  WriteSite(site);
  ASSERT_EQ(Run({"-r", "-n", "--census", "--quiet", "--suggest-keep", "keep.txt", "site"}).exitCode,
            0);
  const ProgramResult cleaned = Run({"-r", "--quiet", "--keep-file", "keep.txt", "site"});
  ASSERT_EQ(cleaned.exitCode, 0) << cleaned.errors;
  for (const auto& [path, before] : site.files) {
    SCOPED_TRACE(path);
    const std::string after = folder_.Read("site/" + path);
    for (const auto& [fragment, files] : site.own) {
      const std::string text =
          fragment.kind == FragmentKind::Http ? "http://" + fragment.text : fragment.text;
      EXPECT_EQ(before.find(text) != std::string::npos, after.find(text) != std::string::npos)
          << text;
    }
    for (const auto& [fragment, files] : site.injected) {
      const std::string text =
          fragment.kind == FragmentKind::Http ? "http://" + fragment.text : fragment.text;
      EXPECT_EQ(after.find(text), std::string::npos) << text;
    }
  }
}

// The draft goes to a new file only: never over a file there (an edited keep-list least of
// all), never through a link, never into a missing folder; each refusal comes before any page
// is looked at.
TEST_F(CliCensusLabels, TheDraftIsWrittenOnlyAsANewFile) {
  folder_.Write("site/a.html", "<html><script src=\"js/a.js\"></script></html>");
  folder_.Write("edited.txt", "host:youtube.com\n");
  folder_.Write("elsewhere/target.txt", "precious\n");
  fs::create_symlink("elsewhere/target.txt", folder_.path() / "link.txt");
  fs::create_symlink("elsewhere/none.txt", folder_.path() / "dangling.txt");
  const struct {
    std::string draft;
    std::string said;
  } cases[] = {
      {"edited.txt",
       "cannot draft the keep-list edited.txt: it exists; a new file is never "
       "written over it; no file was touched"},
      {"link.txt",
       "cannot draft the keep-list link.txt: a symbolic link is there; it is not "
       "written through; no file was touched"},
      {"dangling.txt", "cannot draft the keep-list dangling.txt: a symbolic link is there"},
      {"elsewhere", "cannot draft the keep-list elsewhere: a folder is there"},
      {"missing/keep.txt", "cannot draft the keep-list missing/keep.txt: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draft);
    const ProgramResult result = Run({"-r", "-n", "--census", "--suggest-keep", c.draft, "site"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(folder_.Read("edited.txt"), "host:youtube.com\n");
  EXPECT_EQ(folder_.Read("elsewhere/target.txt"), "precious\n");
  EXPECT_FALSE(fs::exists(folder_.path() / "elsewhere/none.txt"));

  const ProgramResult usage = Run({"-r", "-n", "--suggest-keep", "new.txt", "site"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.errors.find("--suggest-keep drafts from the census; it goes with --census"),
            std::string::npos)
      << usage.errors;

  const ProgramResult written = Run({"-r", "-n", "--census", "--suggest-keep", "new.txt", "site"});
  EXPECT_EQ(written.exitCode, 0) << written.errors;
  EXPECT_NE(written.errors.find("keep-list draft new.txt: 1 to keep, 0 unsure (commented out)"),
            std::string::npos)
      << written.errors;
  EXPECT_NE(
      folder_.Read("new.txt").find("\n" + Sha256Hex("<script src=\"js/a.js\"></script>") + "\n"),
      std::string::npos);
  EXPECT_EQ(fs::status(folder_.path() / "new.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The list of well-known services as the census finds it, or fails to: a census without it
// says so and goes on, taking no host for a well-known one.
TEST_F(CliCensusLabels, ACensusWithoutItsListSaysSoAndGoesOn) {
  const std::string video = "<iframe src=\"https://www.youtube.com/embed/x\"></iframe>";
  folder_.Write("site/a.html", "<html>" + video + "</html>");
  const std::string good = folder_.Write("good.txt", "# video\nyoutube.com\n");
  const std::string bad = folder_.Write("bad.txt", "YouTube.com\n");
  const struct {
    std::string list;
    std::string said;  // on standard error; empty: nothing
    std::string label;
  } cases[] = {
      {good, "", "likely the site's own"},
      {"", "the list of well-known services : where the program is cannot be told", "unsure"},
      {folder_.File("missing.txt"),
       "the list of well-known services " + folder_.File("missing.txt"), "unsure"},
      {bad, "the list of well-known services " + bad + ": line 1 is not a host name in lower case",
       "unsure"},
  };
  const auto files = MakeSystemFileSystem();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    std::ostringstream out, errors;
    CliEnvironment environment{out, errors, *files};
    environment.knownServices = c.list;
    EXPECT_EQ(RunCli({"-n", "--census", folder_.File("site/a.html")}, environment), 0);
    if (c.said.empty()) {
      EXPECT_EQ(errors.str(), "");
    } else {
      EXPECT_NE(errors.str().find("carvemontrix-cli: " + c.said), std::string::npos)
          << errors.str();
      EXPECT_NE(errors.str().find("; the census takes no host for one\n"), std::string::npos);
    }
    EXPECT_NE(out.str().find("  iframe  " + c.label + "  1 file"), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace carvemontrix::test
