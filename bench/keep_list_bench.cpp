// The page cleaner with a keep-list on adversarial texts, at two sizes each: kept fragments
// among removed ones, links inside kept fragments, kept scripts full of nested openings, kept
// scripts of an encoded archive part, a list of many host lines; and the --diff preview of many
// fragments. The times show that doubling
// the input at most doubles the work, as without a keep-list.
#include <benchmark/benchmark.h>

#include <string>

#include "cli/backup/sha256.h"
#include "cli/keep_list.h"
#include "cli/report/fragment_preview.h"
#include "engine/archive/web_archive_cleaner.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix::bench {
namespace {

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

void MeasureKeeping(benchmark::State& state, const std::string& text, const std::string& list,
                    void (*clean)(const CleaningContext&) = CleanHtmlPage) {
  std::string error;
  const KeepList keepList = *KeepList::Parse(list, error);
  MemoryEditBuffer buffer;
  ListKeeper keeper(keepList);
  const CleaningOptions options;
  NoProgress progress;
  FileOutcome outcome;
  for (auto _ : state) {
    state.PauseTiming();
    buffer.SetText(text);
    outcome = {};
    state.ResumeTiming();
    clean({buffer, options, progress, outcome, {{}, &keeper}});
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["kept"] = static_cast<double>(outcome.kept.Total());
  state.counters["removed"] = static_cast<double>(outcome.removed.Total());
  state.SetComplexityN(state.range(0));
}

// Kept and removed iframes in turn, each kept one holding links: every removal moves the kept
// ranges behind it, every link is looked up among them.
void KeptAmongRemoved(benchmark::State& state) {
  const std::string text = Repeat(
      "<iframe src=http://youtube.com/v>http://a http://b</iframe><iframe src=http://evil>"
      "</iframe>http://c<script>x()</script>",
      static_cast<std::size_t>(state.range(0)));
  MeasureKeeping(state, text, "host:youtube.com\n");
}
BENCHMARK(KeptAmongRemoved)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One kept script holding a great many nested openings and links, hashed once.
void OneKeptScriptOfNestedOpenings(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  const std::string script = Repeat("<script>http://", depth) + Repeat("</script>", depth);
  MeasureKeeping(state, script + Repeat("<noscript>n</noscript>", depth), Sha256Hex(script) + "\n");
}
BENCHMARK(OneKeptScriptOfNestedOpenings)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Many kept scripts, each found by its hash.
void ManyKeptScripts(benchmark::State& state) {
  const std::string kept = "<script>track()</script>";
  MeasureKeeping(state, Repeat(kept + "http://x", static_cast<std::size_t>(state.range(0))),
                 Sha256Hex(kept) + "\n");
}
BENCHMARK(ManyKeptScripts)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A web archive whose quoted-printable HTML part holds many kept scripts, none of them in clear
// in the archive: the last pass over the whole archive looks for none of them again.
void KeptScriptsOfAnEncodedArchivePart(benchmark::State& state) {
  const std::string archive =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"B\"\r\n\r\n--B\r\n"
      "Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n<p>" +
      Repeat("<script src=3D\"http://youtube.com/v.js\"></script>=\r\n",
             static_cast<std::size_t>(state.range(0))) +
      "</p>\r\n--B--\r\n";
  MeasureKeeping(state, archive, "host:youtube.com\n", CleanWebArchive);
}
BENCHMARK(KeptScriptsOfAnEncodedArchivePart)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A list of as many host lines as the page has iframes, none of them kept: each iframe's host
// is looked up with the names above it, not compared with every line.
void ManyHostLines(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string list;
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    list += "host:h" + std::to_string(i) + ".example.org\n";
    text += "<iframe src=http://x" + std::to_string(i) + ".evil.net/a></iframe>";
  }
  MeasureKeeping(state, text, list);
}
BENCHMARK(ManyHostLines)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The --diff preview of a page of many tiny scripts: each offset is found from the one before.
void PreviewOfManyFragments(benchmark::State& state) {
  const std::string text =
      Repeat("<script>1</script><p>t</p>http://x ", static_cast<std::size_t>(state.range(0)));
  MemoryEditBuffer buffer;
  FragmentPreview preview;
  FragmentObserver* const observers[] = {&preview};
  const CleaningOptions options;
  NoProgress progress;
  for (auto _ : state) {
    state.PauseTiming();
    buffer.SetText(text);
    preview.Begin();
    FileOutcome outcome;
    state.ResumeTiming();
    CleanHtmlPage({buffer, options, progress, outcome, {observers}});
    benchmark::DoNotOptimize(preview.text().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(PreviewOfManyFragments)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace carvemontrix::bench

BENCHMARK_MAIN();
