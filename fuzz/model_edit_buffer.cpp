/*
 * Edits one string directly and searches it by comparing at each position, with the selection held
 * as two offsets into that string. Deleting takes three calls in order: set the selection's start,
 * set its length, delete; setting the start collapses the selection, so a length set earlier is
 * lost. Throughout, 0 <= start <= end <= text size holds, which keeps the erase in range.
 */
#include "fuzz/model_edit_buffer.h"

#include <algorithm>

namespace carvemontrix::fuzzing {
namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Does no bounds check: the caller must leave needle.size() characters from `at` on.
bool MatchesAt(const std::string& text, std::string_view needle, Position at) {
  for (std::size_t i = 0; i < needle.size(); ++i) {
    if (Folded(text[static_cast<std::size_t>(at) + i]) != Folded(needle[i])) return false;
  }
  return true;
}

}  // namespace

IoStatus ModelEditBuffer::LoadFile(OpenedFile&) {
  return IoStatus::Failure("the model buffer reads no files");
}

IoStatus ModelEditBuffer::SaveFile(TempFile&) {
  return IoStatus::Failure("the model buffer writes no files");
}

void ModelEditBuffer::SetText(std::string_view text) {
  text_.assign(text);
  sets_.push_back(text_);
  selectionStart_ = selectionEnd_ = 0;
}

// Every start position is tried in turn, from the near end of the searched range.
Position ModelEditBuffer::SearchText(std::string_view text, Position start, Position end,
                                     SearchDirection direction) {
  const bool forward = direction == SearchDirection::Forward;
  const Position low = std::max<Position>(forward ? start : end, 0);
  const Position high = std::min<Position>(forward ? end : start, TextLength() - 1);
  const Position length = static_cast<Position>(text.size());
  if (length == 0) return -1;
  // `high` is the last character a match may cover, not one past it. For "ab" in "xxab" searched
  // from 0 to 3, lastStart is 3 - 2 + 1 = 2. A needle longer than the range puts lastStart below
  // `low`, so neither loop runs.
  const Position lastStart = high - length + 1;
  if (forward) {
    for (Position at = low; at <= lastStart; ++at)
      if (MatchesAt(text_, text, at)) return at;
  } else {
    for (Position at = lastStart; at >= low; --at)
      if (MatchesAt(text_, text, at)) return at;
  }
  return -1;
}

Position ModelEditBuffer::Clamp(Position position) const {
  return std::clamp<Position>(position, 0, static_cast<Position>(text_.size()));
}

void ModelEditBuffer::SetSelectionStart(Position position) {
  selectionStart_ = selectionEnd_ = Clamp(position);
}

void ModelEditBuffer::SetSelectionLength(Position length) {
  // A negative length gives an empty selection, not an end before the start.
  selectionEnd_ = std::max(selectionStart_, Clamp(selectionStart_ + length));
}

void ModelEditBuffer::DeleteSelection() {
  text_.erase(static_cast<std::size_t>(selectionStart_),
              static_cast<std::size_t>(selectionEnd_ - selectionStart_));
  selectionEnd_ = selectionStart_;
}

void ModelEditBuffer::AppendText(std::string_view text) {
  text_.append(text);
  SetSelectionStart(TextLength());
}

}  // namespace carvemontrix::fuzzing
