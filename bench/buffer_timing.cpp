// Time of the per-file work of each buffer of this platform, for the Windows tree, which has no
// Google Benchmark: the texts of engine_bench at 250 KB, 500 KB and 1 MB, each put into the
// buffer, cleaned and written out (to a file that keeps nothing), on MemoryEditBuffer and (on
// Windows) on RichEditBuffer, the hidden rich edit control. It prints the best of a few runs and
// how much longer each doubled text took: about 2 means linear, 4 work that grows with the
// square of the text.
//
//   buffer_timing [RUNS]      (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/discarded_file.h"
#include "bench/sample_texts.h"
#include "engine/archive/web_archive_cleaner.h"
#include "engine/cleaning.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"
#ifdef _WIN32
#include "engine/text/rich_edit_buffer_win.h"
#endif

namespace carvemontrix::bench {
namespace {

using Cleaner = void (*)(const CleaningContext&);

struct Workload {
  const char* name;
  std::string (*make)(std::size_t size);
  Cleaner clean;
};

// Short lines, each with a link: a removal every 100 bytes.
std::string ShortLines(std::size_t size) { return PageOfLinks(size, size / 100); }

const Workload kWorkloads[] = {
    {"page", InfectedPage, CleanHtmlPage},
    {"lines", ShortLines, CleanHtmlPage},
    {"archive", InfectedWebArchive, CleanWebArchive},
};
const std::size_t kSizes[] = {250'000, 500'000, 1'000'000};

struct Timing {
  double seconds = 0;
  std::size_t removed = 0;
};

// The best of `runs` times `text` was put into the buffer, cleaned and written out.
Timing Measure(EditBuffer& buffer, const std::string& text, Cleaner clean, int runs) {
  Timing best{1e30, 0};
  const CleaningOptions options;
  NoProgress progress;
  for (int run = 0; run < runs; ++run) {
    FileOutcome outcome;
    DiscardedFile file;
    const auto start = std::chrono::steady_clock::now();
    buffer.SetText(text);
    clean({buffer, options, progress, outcome});
    const IoStatus saved = buffer.SaveFile(file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (outcome.result != CleaningResult::Cleaned || !saved) {
      std::fprintf(stderr, "the text was not cleaned and written: %s\n", saved.error().c_str());
      std::exit(1);
    }
    best = {std::min(best.seconds, took.count()), outcome.removed.Total()};
  }
  return best;
}

struct NamedBuffer {
  const char* name;
  std::unique_ptr<EditBuffer> buffer;
};

}  // namespace
}  // namespace carvemontrix::bench

int main(int argc, char** argv) {
  using namespace carvemontrix;
  using namespace carvemontrix::bench;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<NamedBuffer> buffers;
  buffers.push_back({"memory", std::make_unique<MemoryEditBuffer>()});
#ifdef _WIN32
  auto richEdit = std::make_unique<RichEditBuffer>();
  if (!richEdit->created()) {
    std::fprintf(stderr, "no rich edit control: %s\n", richEdit->created().error().c_str());
    return 1;
  }
  buffers.push_back({"rich edit", std::move(richEdit)});
#endif

  std::printf("%-8s %-10s %9s %9s %10s %7s\n", "text", "buffer", "size", "removed", "time",
              "ratio");
  for (const Workload& workload : kWorkloads) {
    for (NamedBuffer& named : buffers) {
      double previous = 0;
      for (const std::size_t size : kSizes) {
        const std::string text = workload.make(size);
        const Timing timing = Measure(*named.buffer, text, workload.clean, runs);
        std::printf("%-8s %-10s %8.2fM %9zu %8.1fms", workload.name, named.name, text.size() / 1e6,
                    timing.removed, timing.seconds * 1e3);
        if (previous > 0) std::printf(" %7.2f", timing.seconds / previous);
        std::printf("\n");
        std::fflush(stdout);
        previous = timing.seconds;
      }
    }
  }
  return 0;
}
