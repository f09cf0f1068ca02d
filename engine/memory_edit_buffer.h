// MemoryEditBuffer: a portable, byte-exact EditBuffer held in memory.
//
// Every byte of a loaded file (CR, LF and zero bytes included) is kept and written back as it
// was unless a deletion removes it. TextLength is the byte count and positions are byte offsets.
// The text is kept as a gap buffer: deleting only widens the gap at the deletion point, so a pass
// that removes many fragments moves each byte at most once instead of shifting the whole tail
// for every removal.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "engine/edit_buffer.h"
#include "engine/file_system.h"

namespace carvemontrix {

class MemoryEditBuffer final : public EditBuffer {
 public:
  IoStatus LoadFile(OpenedFile& file) override;
  IoStatus SaveFile(TempFile& file) override;
  std::string GetText() override;
  void SetText(std::string_view text) override;
  std::string TakeText() override;
  void PutText(std::string&& text) override;
  Position TextLength() override;
  Position SearchText(std::string_view text, Position start, Position end,
                      SearchDirection direction) override;
  void SetSelectionStart(Position position) override;
  void SetSelectionLength(Position length) override;
  void DeleteSelection() override;
  void AppendText(std::string_view text) override;
  void SetTextLimit(Position limit) override;

  // The characters from `from` up to but not including `to`, both clamped to the text.
  std::string TextRange(Position from, Position to) const;
  // The selection DeleteSelection would remove, clamped to the text.
  Position SelectionStart() const { return selectionStart_; }
  Position SelectionEnd() const { return selectionEnd_; }

 private:
  Position GapSize() const { return gapEnd_ - gapStart_; }
  Position Clamp(Position position);
  // Moves the gap so that it begins before the character at `position`.
  void MoveGap(Position position);
  // The text between two positions when no gap lies inside them.
  std::string_view Contiguous(Position from, Position to) const;

  std::string storage_;  // text before the gap, the gap, text after the gap
  Position gapStart_ = 0;
  Position gapEnd_ = 0;
  Position selectionStart_ = 0;
  Position selectionEnd_ = 0;
  Position limit_ = std::numeric_limits<Position>::max();
};

}  // namespace carvemontrix
