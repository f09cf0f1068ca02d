#include "engine/memory_edit_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/text_search.h"

namespace carvemontrix {
namespace {
// Room kept behind a loaded text, so appending the cleaned marker needs no reallocation.
constexpr std::size_t kAppendReserve = 64;

// Asks for the memory of a large text, not touched yet, in huge pages where the system gives
// them: a first touch then costs one fault for every 2 MiB instead of every 4 KiB, which for a
// text of a hundred megabytes is a tenth of the whole cleaning.
void AdviseHugePages([[maybe_unused]] const char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}
}  // namespace

IoStatus MemoryEditBuffer::LoadFile(OpenedFile& file) {
  SetText({});
  const FileStatus& status = file.status();
  if (status.size > static_cast<std::uint64_t>(limit_)) {
    return IoStatus::Failure("longer than the text limit of " + std::to_string(limit_) +
                             " characters");
  }
  const std::size_t room = static_cast<std::size_t>(status.size) + kAppendReserve;
  if (room > storage_.capacity()) {
    storage_.reserve(room);
    AdviseHugePages(storage_.data(), storage_.capacity());
  }
  IoStatus read = file.ReadAll(storage_);
  if (!read.ok() || storage_.size() > static_cast<std::size_t>(limit_)) {
    storage_.clear();
    if (read.ok()) read = IoStatus::Failure("longer than the text limit");
  }
  gapStart_ = gapEnd_ = static_cast<Position>(storage_.size());
  return read;
}

IoStatus MemoryEditBuffer::SaveFile(TempFile& file) {
  const std::string_view all(storage_);
  return file.Write({all.substr(0, gapStart_), all.substr(gapEnd_)});
}

std::string MemoryEditBuffer::GetText() {
  std::string text;
  text.reserve(storage_.size() - GapSize());
  text.append(storage_, 0, gapStart_);
  text.append(storage_, gapEnd_);
  return text;
}

void MemoryEditBuffer::SetText(std::string_view text) {
  // A new string, so that the memory of a large text before goes back at once.
  std::string(text).swap(storage_);
  gapStart_ = gapEnd_ = static_cast<Position>(storage_.size());
  selectionStart_ = selectionEnd_ = 0;
}

std::string MemoryEditBuffer::TakeText() {
  MoveGap(TextLength());
  storage_.resize(gapStart_);
  std::string text = std::move(storage_);
  SetText({});
  return text;
}

void MemoryEditBuffer::PutText(std::string&& text) {
  storage_ = std::move(text);
  gapStart_ = gapEnd_ = static_cast<Position>(storage_.size());
  selectionStart_ = selectionEnd_ = 0;
}

Position MemoryEditBuffer::TextLength() {
  return static_cast<Position>(storage_.size()) - GapSize();
}

Position MemoryEditBuffer::Clamp(Position position) {
  return std::clamp<Position>(position, 0, TextLength());
}

void MemoryEditBuffer::MoveGap(Position position) {
  // An empty gap moves without shifting a byte: the first deletion after a load or SetText
  // must not copy the whole text.
  if (GapSize() == 0) {
    gapStart_ = gapEnd_ = position;
    return;
  }
  if (position < gapStart_) {
    const Position count = gapStart_ - position;
    // A pass begins again near the start while the last one left the gap near the end: closing
    // the gap over the short tail behind it costs less than carrying the gap back.
    const Position tail = static_cast<Position>(storage_.size()) - gapEnd_;
    if (tail < count) {
      std::memmove(&storage_[gapStart_], &storage_[gapEnd_], tail);
      storage_.resize(gapStart_ + tail);
      gapStart_ = gapEnd_ = position;
      return;
    }
    std::memmove(&storage_[gapEnd_ - count], &storage_[position], count);
    gapStart_ -= count;
    gapEnd_ -= count;
  } else if (position > gapStart_) {
    const Position count = position - gapStart_;
    std::memmove(&storage_[gapStart_], &storage_[gapEnd_], count);
    gapStart_ += count;
    gapEnd_ += count;
  }
}

std::string_view MemoryEditBuffer::Contiguous(Position from, Position to) const {
  const std::string_view all(storage_);
  if (to <= gapStart_) return all.substr(from, to - from);
  return all.substr(from + GapSize(), to - from);
}

Position MemoryEditBuffer::SearchText(std::string_view text, Position start, Position end,
                                      SearchDirection direction) {
  const bool forward = direction == SearchDirection::Forward;
  // The searched characters run from `from` up to but not including `to`.
  const Position from = std::max<Position>(forward ? start : end, 0);
  const Position to = std::min<Position>((forward ? end : start) + 1, TextLength());
  if (text.empty() || to - from < static_cast<Position>(text.size())) return -1;
  // A range that straddles the gap is made contiguous by moving the gap to its start. The
  // cleaners search from the last removal point or just before it, so this moves few bytes.
  if (GapSize() > 0 && from < gapStart_ && to > gapStart_) MoveGap(from);
  const std::string_view range = Contiguous(from, to);
  const std::size_t offset =
      forward ? FindIgnoringCase(range, text) : FindLastIgnoringCase(range, text);
  return offset == std::string_view::npos ? -1 : from + static_cast<Position>(offset);
}

void MemoryEditBuffer::SetSelectionStart(Position position) {
  selectionStart_ = selectionEnd_ = Clamp(position);
}

void MemoryEditBuffer::SetSelectionLength(Position length) {
  selectionEnd_ = std::max(selectionStart_, Clamp(selectionStart_ + length));
}

void MemoryEditBuffer::DeleteSelection() {
  if (selectionEnd_ <= selectionStart_) return;
  MoveGap(selectionStart_);
  gapEnd_ += selectionEnd_ - selectionStart_;
  selectionEnd_ = selectionStart_;
}

void MemoryEditBuffer::AppendText(std::string_view text) {
  MoveGap(TextLength());
  if (static_cast<Position>(text.size()) > GapSize()) {
    storage_.resize(gapStart_);  // the gap is at the end: drop it, then grow
    storage_.append(text);
    gapStart_ = gapEnd_ = static_cast<Position>(storage_.size());
  } else {
    std::memcpy(&storage_[gapStart_], text.data(), text.size());
    gapStart_ += static_cast<Position>(text.size());
  }
  SetSelectionStart(TextLength());
}

void MemoryEditBuffer::SetTextLimit(Position limit) { limit_ = limit; }

std::string MemoryEditBuffer::TextRange(Position from, Position to) const {
  const Position length = static_cast<Position>(storage_.size()) - GapSize();
  from = std::clamp<Position>(from, 0, length);
  to = std::clamp<Position>(to, from, length);
  std::string text;
  text.reserve(static_cast<std::size_t>(to - from));
  // The part before the gap, then the part after it.
  if (from < gapStart_) text.append(storage_, from, std::min(to, gapStart_) - from);
  if (to > gapStart_) {
    const Position afterFrom = std::max(from, gapStart_);
    text.append(storage_, afterFrom + GapSize(), to - afterFrom);
  }
  return text;
}

}  // namespace carvemontrix
