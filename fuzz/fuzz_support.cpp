/*
 * Runs a cleaner twice over the same input, first on MemoryEditBuffer with a recording observer,
 * then on ModelEditBuffer without one, and traps at the first disagreement. The observer rebuilds
 * each text by replaying the removals it is told of, so its copies and counts are evidence
 * independent of the cleaner's own outcome. CheckInput turns raw fuzz bytes into options and text
 * for such runs. The remaining functions are plain byte-wise measures of text that hold no state.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>

#include "engine/text/memory_edit_buffer.h"
#include "fuzz/model_edit_buffer.h"

namespace carvemontrix::fuzzing {
namespace {

class RecordingProgress final : public ProgressIndicator {
 public:
  void SetProgress(int value) override { values.push_back(value); }
  std::vector<int> values;
};

// Folds only ASCII letters, independent of the locale; bytes from 0x80 up pass unchanged.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsTagName(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/' || c == '>';
}

// A fragment of an element kind begins with a start tag of that kind (where it ends, the
// browser_view target judges).
bool IsFragmentOf(FragmentKind kind, std::string_view fragment) {
  switch (kind) {
    case FragmentKind::Iframe:
      return BeginsWithStartTag(fragment, "iframe");
    case FragmentKind::Script:
      return BeginsWithStartTag(fragment, "script");
    case FragmentKind::Noscript:
      return BeginsWithStartTag(fragment, "noscript");
    case FragmentKind::Http:
      return fragment.size() == 7 && StartsWithIgnoringCase(fragment, "http://");
  }
  // Reached only by a kind outside the cases above; false makes the observer's check trap.
  return false;
}

class CheckingObserver final : public FragmentObserver {
 public:
  void TextBegins(CleanedText kind, EditBuffer& buffer) override {
    std::string text = buffer.GetText();
    // List elements are initialised left to right, so `before` copies the text before `after`
    // takes it over by move.
    observed.push_back({kind, text, std::move(text)});
  }
  void FragmentRemoved(const Fragment& fragment) override {
    FUZZ_CHECK(!observed.empty());
    std::string& text = observed.back().after;
    const Position start = fragment.start;
    const Position length = fragment.length;
    // Signs are tested first, because a negative start or length would turn into a huge
    // std::size_t below.
    FUZZ_CHECK(start >= 0 && length > 0 && static_cast<std::size_t>(start + length) <= text.size());
    const auto at = static_cast<std::size_t>(start);
    const auto count = static_cast<std::size_t>(length);
    const std::string_view removed = std::string_view(text).substr(at, count);
    FUZZ_CHECK(IsFragmentOf(fragment.kind, removed));
    // The characters read through the buffer are those the text holds there.
    FUZZ_CHECK(fragment.Text() == removed);
    // Erasing keeps `after` in step with the removals, so the next fragment's start counts in the
    // already shortened text. It must follow the checks, since `removed` is a view into this
    // string.
    text.erase(at, count);
    switch (fragment.kind) {
      case FragmentKind::Iframe:
        ++told.iframe;
        break;
      case FragmentKind::Script:
        ++told.script;
        break;
      case FragmentKind::Noscript:
        ++told.noscript;
        break;
      case FragmentKind::Http:
        ++told.http;
        break;
    }
  }

  std::vector<ObservedText> observed;
  // Summed over all observed texts, not per text.
  FragmentCounts told;
};

bool SameCounts(const FragmentCounts& a, const FragmentCounts& b) {
  return a.iframe == b.iframe && a.script == b.script && a.noscript == b.noscript &&
         a.http == b.http;
}

bool SameOutcome(const FileOutcome& a, const FileOutcome& b) {
  return a.result == b.result && SameCounts(a.removed, b.removed);
}

}  // namespace

void PropertyBroken(const char* property, const char* file, int line) {
  std::fprintf(stderr, "\n*** property broken at %s:%d:\n***   %s\n", file, line, property);
  // The trap ends the process without stdio's normal cleanup, so the message is flushed first.
  std::fflush(stderr);
  __builtin_trap();
}

CleaningOptions OptionsFromByte(unsigned char byte) {
  CleaningOptions options;
  options.removeIframes = (byte & 1) != 0;
  options.removeHttp = (byte & 2) != 0;
  options.removeScripts = (byte & 4) != 0;
  options.allowRepeatedProcessing = (byte & 8) != 0;
  return options;
}

CleaningRun RunCleaner(Cleaner cleaner, std::string_view input, const CleaningOptions& options) {
  // Every text, however short, has its expected searches listed, so the listed searches are held
  // to the model's results too.
  MemoryEditBuffer memory(0);
  memory.SetText(input);
  CleaningRun run;
  RecordingProgress progress;
  CheckingObserver observer;
  FragmentObserver* const observers[] = {&observer};
  cleaner({memory, options, progress, run.outcome, {observers}});
  run.text = memory.GetText();
  run.progress = std::move(progress.values);
  FUZZ_CHECK(SameCounts(observer.told, run.outcome.removed));
  run.observed = std::move(observer.observed);

  ModelEditBuffer model;
  model.SetText(input);
  FileOutcome modelOutcome;
  RecordingProgress modelProgress;
  cleaner({model, options, modelProgress, modelOutcome});
  FUZZ_CHECK(model.GetText() == run.text);
  FUZZ_CHECK(SameOutcome(modelOutcome, run.outcome));
  FUZZ_CHECK(modelProgress.values == run.progress);
  // The first recorded text is the input set above, not one from the cleaner, so it is skipped.
  run.sets.assign(model.sets().begin() + 1, model.sets().end());
  return run;
}

CleaningRun RunAgain(Cleaner cleaner, std::string_view cleaned, const CleaningOptions& options) {
  CleaningOptions again = options;
  again.allowRepeatedProcessing = false;
  return RunCleaner(cleaner, cleaned, again);
}

void CheckInput(const std::uint8_t* data, std::size_t size, TextCheck check) {
  // The options need one byte; an input of exactly one byte still runs the check, over an empty
  // text.
  if (size == 0) return;
  check(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
        OptionsFromByte(data[0]));
}

// Takes the earliest match for each byte, which leaves the most of `whole` for the rest; an empty
// `part` always matches.
bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t matched = 0;
  for (std::size_t i = 0; i < whole.size() && matched < part.size(); ++i)
    if (whole[i] == part[matched]) ++matched;
  return matched == part.size();
}

std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // Moving on by one byte finds overlaps: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Folded(text[i]) != Folded(prefix[i])) return false;
  return true;
}

bool BeginsWithStartTag(std::string_view text, std::string_view name) {
  // The "<" test comes first so that substr(1) never sees an empty text. "<iframe" and "<iframe>"
  // pass, but "<iframes" fails because "s" does not end the name.
  return StartsWithIgnoringCase(text, "<") && StartsWithIgnoringCase(text.substr(1), name) &&
         (text.size() == name.size() + 1 || EndsTagName(text[name.size() + 1]));
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string WithoutEmptyLines(std::string_view text) {
  std::string kept;
  for (std::size_t at = text.find("\r\n\r\n"); at != std::string_view::npos;
       at = text.find("\r\n\r\n")) {
    kept += text.substr(0, at);
    // Drops only the first CR LF of the pair, so the second can pair with a following one: "a",
    // three CR LFs and "b" become "a", one CR LF and "b".
    text.remove_prefix(at + 2);
  }
  kept += text;
  return kept;
}

std::vector<std::size_t> ByteCounts(std::string_view text) {
  std::vector<std::size_t> counts(256, 0);
  // A plain char may be signed, and the cast keeps bytes from 0x80 up from becoming negative
  // indexes.
  for (char c : text) ++counts[static_cast<unsigned char>(c)];
  return counts;
}

}  // namespace carvemontrix::fuzzing
