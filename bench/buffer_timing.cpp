// Throughput of the cleaners on each buffer of this platform, for the Windows tree, which has no
// Google Benchmark: the texts of engine_bench, each at two sizes, on MemoryEditBuffer and (on
// Windows) on RichEditBuffer, the hidden rich edit control. It prints the best of a few runs in
// MB/s of input and how much longer the double-sized text took: about 2 means linear, 4 would
// mean a pass whose work grows with the square of its removals.
//
//   buffer_timing [RUNS]      (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/sample_texts.h"
#include "engine/cleaning.h"
#include "engine/html_page_cleaner.h"
#include "engine/memory_edit_buffer.h"
#include "engine/web_archive_cleaner.h"
#ifdef _WIN32
#include "engine/rich_edit_buffer_win.h"
#endif

namespace carvemontrix::bench {
namespace {

using Cleaner = void (*)(const CleaningContext&);

struct Workload {
  const char* name;
  std::string (*make)(std::size_t size);
  Cleaner clean;
  std::size_t size;  // of the smaller text; the larger is twice as long
};

std::string Links(std::size_t size) { return PageOfLinks(size, size / 100); }

// Smaller than engine_bench's: under Wine the rich edit control takes seconds for each, and its
// time grows faster than the text (see README.md).
const Workload kWorkloads[] = {
    {"page", InfectedPage, CleanHtmlPage, 250'000},
    {"http", Links, CleanHtmlPage, 100'000},
    {"archive", InfectedWebArchive, CleanWebArchive, 100'000},
};

struct Timing {
  double seconds = 0;
  std::size_t removed = 0;
};

// The best of `runs` cleanings of `text`; loading the text is not timed.
Timing Measure(EditBuffer& buffer, const std::string& text, Cleaner clean, int runs) {
  Timing best{1e30, 0};
  const CleaningOptions options;
  NoProgress progress;
  for (int run = 0; run < runs; ++run) {
    buffer.SetText(text);
    FileOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    clean({buffer, options, progress, outcome});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!outcome.Cleaned()) {
      std::fprintf(stderr, "the text was not cleaned\n");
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

  std::printf("%-8s %-10s %10s %9s %10s %9s %10s %7s\n", "text", "buffer", "size", "removed",
              "time", "MB/s", "2x time", "ratio");
  for (const Workload& workload : kWorkloads) {
    const std::string small = workload.make(workload.size);
    const std::string large = workload.make(workload.size * 2);
    for (NamedBuffer& named : buffers) {
      const Timing once = Measure(*named.buffer, small, workload.clean, runs);
      const Timing twice = Measure(*named.buffer, large, workload.clean, runs);
      std::printf("%-8s %-10s %9.1fM %9zu %8.1fms %9.1f %8.1fms %7.2f\n", workload.name, named.name,
                  small.size() / 1e6, once.removed, once.seconds * 1e3,
                  small.size() / 1e6 / once.seconds, twice.seconds * 1e3,
                  twice.seconds / once.seconds);
      std::fflush(stdout);
    }
  }
  return 0;
}
