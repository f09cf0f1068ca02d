// ModelEditBuffer: the plainest EditBuffer there is, a std::string edited in place, used by the
// fuzz targets as the model that MemoryEditBuffer's piece list must agree with. It also keeps
// every text put into it, so a target can see the stages of a cleaning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/text/edit_buffer.h"

namespace carvemontrix::fuzzing {

class ModelEditBuffer final : public EditBuffer {
 public:
  // The model holds texts only; it reads and writes no file.
  IoStatus LoadFile(OpenedFile& file) override;
  IoStatus SaveFile(TempFile& file) override;
  std::string GetText() override { return text_; }
  void SetText(std::string_view text) override;
  Position TextLength() override { return static_cast<Position>(text_.size()); }
  std::string_view ReadText(Position from, std::string&) override {
    if (from < 0 || from >= TextLength()) return {};
    return std::string_view(text_).substr(static_cast<std::size_t>(from));
  }
  Position SearchText(std::string_view text, Position start, Position end,
                      SearchDirection direction) override;
  void SetSelectionStart(Position position) override;
  void SetSelectionLength(Position length) override;
  void DeleteSelection() override;
  void AppendText(std::string_view text) override;
  void SetTextLimit(Position) override {}

  const std::vector<std::string>& sets() const { return sets_; }

 private:
  Position Clamp(Position position) const;

  std::string text_;
  Position selectionStart_ = 0;
  Position selectionEnd_ = 0;
  std::vector<std::string> sets_;
};

}  // namespace carvemontrix::fuzzing
