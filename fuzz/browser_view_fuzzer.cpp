// Fuzz target: the element pass judged by a WHATWG parser (Gumbo). The input is the page.
//
// Properties, for every page P:
// - The pass over MemoryEditBuffer and over the model buffer give the same text.
// - After the pass the parser finds no iframe, script or noscript element in the text.
// - The text shows the words P showed outside the removed elements, wherever the pass follows
//   no rule of its own (tests/support/browser_judge.h says which those are).
// - The text is a subsequence of P: the pass only deletes.
#include <cstdint>
#include <string>

#include "engine/fragment_removal.h"
#include "engine/text/memory_edit_buffer.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/model_edit_buffer.h"
#include "tests/support/browser_judge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace carvemontrix;
  const std::string page(reinterpret_cast<const char*>(data), size);
  MemoryEditBuffer memory;
  const test::JudgedRemoval judged = test::JudgeElementRemoval(memory, page);
  fuzzing::ModelEditBuffer model;
  model.SetText(page);
  RemoveElements(model, {.iframes = true, .scripts = true, .noscripts = true});
  FUZZ_CHECK(model.GetText() == judged.cleaned);
  FUZZ_CHECK(judged.elementsLeft == 0);
  FUZZ_CHECK(judged.wordsKept);
  FUZZ_CHECK(fuzzing::IsSubsequence(judged.cleaned, page));
  return 0;
}
