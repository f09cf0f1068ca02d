// Throughput of the two cleaners on MemoryEditBuffer, in MB/s of input: an infected page, a
// page full of "http://", a Base64 web archive, and adversarial texts at two sizes each, whose
// times show that doubling the input at most doubles the work.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/discarded_file.h"
#include "bench/sample_texts.h"
#include "engine/archive/internal/base64_body_codec.h"
#include "engine/archive/web_archive_cleaner.h"
#include "engine/cleaning.h"
#include "engine/html_page_cleaner.h"
#include "engine/text/memory_edit_buffer.h"
#include "engine/text/text_search.h"

namespace carvemontrix::bench {
namespace {

using Cleaner = void (*)(const CleaningContext&);

// Cleans `text` once per iteration with all removals on, and saves it. Loading the text into
// the buffer is not timed: the run reads a file there, which costs the same for every cleaner.
// A web archive's bodies are encoded only as the archive is written, so the saving is timed too.
void MeasureCleaning(benchmark::State& state, const std::string& text, Cleaner clean) {
  MemoryEditBuffer buffer;
  const CleaningOptions options;
  NoProgress progress;
  FileOutcome outcome;
  for (auto _ : state) {
    state.PauseTiming();
    buffer.SetText(text);
    outcome = {};
    DiscardedFile file;
    state.ResumeTiming();
    clean({buffer, options, progress, outcome});
    if (!buffer.SaveFile(file)) state.SkipWithError("the text was not saved");
    benchmark::DoNotOptimize(file.size());
  }
  if (outcome.result != CleaningResult::Cleaned) state.SkipWithError("the text was not cleaned");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["removed"] = static_cast<double>(outcome.removed.Total());
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

void InfectedPage1MB(benchmark::State& state) {
  static const std::string page = InfectedPage(1'000'000);
  MeasureCleaning(state, page, CleanHtmlPage);
}
BENCHMARK(InfectedPage1MB)->Unit(benchmark::kMillisecond);

void HundredThousandLinks10MB(benchmark::State& state) {
  static const std::string page = PageOfLinks(10'000'000, 100'000);
  MeasureCleaning(state, page, CleanHtmlPage);
}
BENCHMARK(HundredThousandLinks10MB)->Unit(benchmark::kMillisecond);

void Base64WebArchive5MB(benchmark::State& state) {
  static const std::string archive = InfectedWebArchive(5'000'000);
  MeasureCleaning(state, archive, CleanWebArchive);
}
BENCHMARK(Base64WebArchive5MB)->Unit(benchmark::kMillisecond);

// The passes over a 20 MB Base64 body, CR LF lines of 76 as an archive has them, one at a time:
// its measure, the look for the marker it does not hold, the decoding into a buffer of its own,
// and the encoding of its text.
const std::string& Base64Body20MB() {
  static const std::string body = [] {
    NoProgress none;
    return EncodeBase64Body(InfectedPage(15'000'000), 0, 0, none);
  }();
  return body;
}

void SetBase64BodyBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Base64Body20MB().size()));
}

void Base64BodyMeasure20MB(benchmark::State& state) {
  const std::string& body = Base64Body20MB();
  for (auto _ : state) benchmark::DoNotOptimize(MeasureJoinedBase64(body, "\r\n"));
  SetBase64BodyBytes(state);
}
BENCHMARK(Base64BodyMeasure20MB)->Unit(benchmark::kMillisecond);

void Base64BodyHoldsMarker20MB(benchmark::State& state) {
  const std::string& body = Base64Body20MB();
  const JoinedBase64 joined = MeasureJoinedBase64(body, "\r\n");
  for (auto _ : state) {
    const bool holds = DecodedBodyHolds(body, "\r\n", joined, MarkerPrefix);
    benchmark::DoNotOptimize(holds);
    if (holds) state.SkipWithError("the body holds the marker");
  }
  SetBase64BodyBytes(state);
}
BENCHMARK(Base64BodyHoldsMarker20MB)->Unit(benchmark::kMillisecond);

// The two as the archive cleaner has them, the measure looking for the marker on its way.
void Base64BodyMeasureAndHoldsMarker20MB(benchmark::State& state) {
  const std::string& body = Base64Body20MB();
  for (auto _ : state) {
    const bool holds = DecodedBodyHolds(
        body, "\r\n", MeasureJoinedBase64(body, "\r\n", MarkerPrefix), MarkerPrefix);
    benchmark::DoNotOptimize(holds);
    if (holds) state.SkipWithError("the body holds the marker");
  }
  SetBase64BodyBytes(state);
}
BENCHMARK(Base64BodyMeasureAndHoldsMarker20MB)->Unit(benchmark::kMillisecond);

void Base64BodyDecodeLines20MB(benchmark::State& state) {
  const std::string& body = Base64Body20MB();
  const std::size_t length = MeasureJoinedBase64(body, "\r\n").length;
  std::string decoded;
  decoded.reserve(DecodedBodyLength(length));
  NoProgress none;
  for (auto _ : state) {
    decoded.clear();
    DecodeBase64Lines(body, "\r\n", length, length / 33, none, decoded);
    benchmark::ClobberMemory();
  }
  SetBase64BodyBytes(state);
}
BENCHMARK(Base64BodyDecodeLines20MB)->Unit(benchmark::kMillisecond);

void Base64BodyEncode20MB(benchmark::State& state) {
  const std::string& body = Base64Body20MB();
  const std::size_t length = MeasureJoinedBase64(body, "\r\n").length;
  std::string text;
  NoProgress none;
  DecodeBase64Lines(body, "\r\n", length, 0, none, text);
  // A stretch at a time into one room, as a rebuilt archive is written.
  std::string room(std::size_t{256} << 10, '\0');
  const std::size_t encodedLength = EncodedBodyLength(text.size());
  for (auto _ : state) {
    SetEncodingProgress(text.size(), length, length / 33, none);
    for (std::size_t from = 0; from < encodedLength; from += room.size())
      EncodeBase64Stretch(text, kArchiveLineLayout, from,
                          std::span<char>(room).first(std::min(room.size(), encodedLength - from)));
    benchmark::ClobberMemory();
  }
  SetBase64BodyBytes(state);
}
BENCHMARK(Base64BodyEncode20MB)->Unit(benchmark::kMillisecond);

// One search through a page too large for the caches for a text it does not hold, the way each
// pass looks past the last fragment and the marker search looks through an unmarked page.
void SearchWholePage(benchmark::State& state, std::string_view needle, bool backward) {
  static const std::string page = InfectedPage(64'000'000);
  for (auto _ : state) {
    const std::size_t found =
        backward ? FindLastIgnoringCase(page, needle) : FindIgnoringCase(page, needle);
    benchmark::DoNotOptimize(found);
    if (found != std::string::npos) state.SkipWithError("the text holds the needle");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK_CAPTURE(SearchWholePage, Opening64MB, std::string_view("<object"), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchWholePage, Link64MB, std::string_view("ftp://"), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchWholePage, MarkerBackward64MB, MarkerPrefix, true)
    ->Unit(benchmark::kMillisecond);

// Many parts, one HTML frame in ten: doubling the parts at most doubles the time.
void ManyPartArchive(benchmark::State& state) {
  const std::string archive = ManyPartWebArchive(static_cast<std::size_t>(state.range(0)));
  MeasureCleaning(state, archive, CleanWebArchive);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ManyPartArchive)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Adversarial texts; the argument is the number of repeated pieces.

void UnclosedIframes(benchmark::State& state) {
  const std::string text = Repeat("<iframe", static_cast<std::size_t>(state.range(0)));
  MeasureCleaning(state, text, CleanHtmlPage);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(UnclosedIframes)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void NestedScripts(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  std::string text = Repeat("<script>", depth);
  text += Repeat("</script>", depth);
  MeasureCleaning(state, text, CleanHtmlPage);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(NestedScripts)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void OnlyOpeningBrackets(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), '<');
  MeasureCleaning(state, text, CleanHtmlPage);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(OnlyOpeningBrackets)
    ->Arg(5'000'000)
    ->Arg(10'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Scripts that each hold a further "<script", and none that balances it.
void UnbalancedScripts(benchmark::State& state) {
  const std::string text =
      Repeat("<script>s='<script'</script><p>", static_cast<std::size_t>(state.range(0)));
  MeasureCleaning(state, text, CleanHtmlPage);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(UnbalancedScripts)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The same scripts among text only, then as many stray closings: each balances one by count.
void ScriptsBalancedByStrays(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text =
      Repeat("<script>s='<script'</script>t", count) + Repeat("</script>", count);
  MeasureCleaning(state, text, CleanHtmlPage);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ScriptsBalancedByStrays)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Noscripts that nothing ends, each inside the one before.
void UnclosedNoscripts(benchmark::State& state) {
  const std::string text = Repeat("<noscript><p>", static_cast<std::size_t>(state.range(0)));
  MeasureCleaning(state, text, CleanHtmlPage);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(UnclosedNoscripts)
    ->Arg(500'000)
    ->Arg(1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Each removal joins a "<" before it with the text behind it into the next script.
void JoinedScripts(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text =
      std::string(count, '<') + "<script>x</script>" + Repeat("script>x</script>", count);
  MeasureCleaning(state, text, CleanHtmlPage);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(JoinedScripts)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace carvemontrix::bench

BENCHMARK_MAIN();
