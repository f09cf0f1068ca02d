// EditBuffer: the text store in which one file at a time is cleaned.
//
// The cleaners see a file's text only through this interface: case-insensitive search, a
// selection that is deleted, text appended at the end, and the whole text read out or replaced.
// Two implementations exist: MemoryEditBuffer (portable, byte-exact) and RichEditBuffer (the
// hidden rich edit control of the desktop program, Windows only).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/file_system.h"
#include "engine/fs/io_status.h"
#include "engine/text/rebuilt_text.h"

namespace carvemontrix {

// A zero-based index of a character in the buffer's text, as the buffer counts it.
using Position = std::ptrdiff_t;

enum class SearchDirection { Forward, Backward };

class EditBuffer {
 public:
  virtual ~EditBuffer() = default;

  // Replaces the whole text with the opened file's bytes. On failure the buffer is left empty
  // and the status says why, so a caller can tell a file it could not read from an empty file.
  virtual IoStatus LoadFile(OpenedFile& file) = 0;
  // Writes the whole text to the new file.
  virtual IoStatus SaveFile(TempFile& file) = 0;

  virtual std::string GetText() = 0;
  virtual void SetText(std::string_view text) = 0;
  // The whole text, leaving the buffer empty, and a whole text handed in. A buffer that keeps
  // its text in one string passes that string over instead of copying it, so that a cleaner
  // working on the text outside the buffer never holds a large file twice.
  virtual std::string TakeText() {
    std::string text = GetText();
    SetText({});
    return text;
  }
  virtual void PutText(std::string&& text) { SetText(text); }
  // The whole text, leaving the buffer empty, as the buffer holds it: a file's mapping is handed
  // over uncopied, for a cleaner that reads the text where it stands and puts back a text rebuilt
  // from it (PutRebuiltText). A buffer that holds its text otherwise hands a copy.
  virtual HeldText TakeHeldText() { return {TakeText(), nullptr}; }
  // Makes the text the parts one after another, taking over `held` for the stretches of it. A
  // buffer that can hold the parts as they are keeps them so, producing a ProducedText only where
  // its characters are read, searched across or saved; any other builds the text whole.
  virtual void PutRebuiltText(HeldText&& held, std::vector<RebuiltPart>&& parts) {
    PutText(BuildText(held, parts));
  }
  // The measure callers use for the text's end: TextLength() - 1 is the far bound of a forward
  // search and the start of a backward one.
  virtual Position TextLength() = 0;
  // The characters from `from` on, as many as the buffer holds in one place but at least one
  // when from < TextLength(): a view of the buffer's own bytes where it can, else read into
  // `scratch`. A line break the buffer counts as one character reads as one LF. The view lasts
  // until the text changes or `scratch` is used again.
  virtual std::string_view ReadText(Position from, std::string& scratch) = 0;
  // The characters from `from` up to but not including `to`, both clamped to the text, read
  // through ReadText; a buffer that can copy just those characters does.
  virtual std::string TextRange(Position from, Position to) {
    from = std::clamp<Position>(from, 0, TextLength());
    std::string text;
    std::string scratch;
    while (from < to) {
      const std::string_view view = ReadText(from, scratch);
      if (view.empty()) break;
      const std::size_t taken = std::min(view.size(), static_cast<std::size_t>(to - from));
      text.append(view.substr(0, taken));
      from += static_cast<Position>(taken);
    }
    return text;
  }

  // Case-insensitive (letters A-Z) search. Both bounds are inclusive character positions: an
  // occurrence is found when it starts at or after the lower bound and its last character is at
  // or before the upper bound. Forward: start <= end, the first such occurrence. Backward:
  // start >= end, the last one. Returns -1 when there is none.
  virtual Position SearchText(std::string_view text, Position start, Position end,
                              SearchDirection direction) = 0;
  // Says that the searches to come, until the text is replaced, look for these texts over the
  // whole text as it stands and as deletions leave it. A buffer may read the text once for all
  // of them, so that each search need not read the whole text again; no result changes. The
  // strings must outlive those searches.
  virtual void ExpectSearches(std::span<const std::string_view> texts) { static_cast<void>(texts); }

  // The caret stands before the character at `position`; nothing is selected.
  virtual void SetSelectionStart(Position position) = 0;
  // Extends the selection from its current start over `length` characters.
  virtual void SetSelectionLength(Position length) = 0;
  // Deletes the selected characters; the caret stands where the selection began.
  virtual void DeleteSelection() = 0;
  // Puts `text` right after the last character.
  virtual void AppendText(std::string_view text) = 0;
  // The most characters the buffer holds; a file longer than this is refused by LoadFile.
  virtual void SetTextLimit(Position limit) = 0;
};

}  // namespace carvemontrix
