#include "engine/text/memory_edit_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/text/large_text.h"

namespace carvemontrix {
namespace {

bool Holds(std::string_view text, const char* at) {
  const std::less_equal<const char*> notAfter;
  return notAfter(text.data(), at) && !notAfter(text.data() + text.size(), at);
}

// Whether the `count` bytes at `bytes` end with the first bytes of `needle`, letters in any case:
// whether an occurrence of it may start in them and run on behind them.
bool EndsWithNeedleStart(const char* bytes, Position count, std::string_view needle) {
  // Bytes equal but for case are equal with bit 0x20 set: a first test that needs no call.
  const auto first = static_cast<unsigned char>(needle.front() | 0x20);
  for (Position start = 0; start < count; ++start)
    if ((static_cast<unsigned char>(bytes[start]) | 0x20) == first &&
        EqualIgnoringCase(bytes + start, needle.data(), static_cast<std::size_t>(count - start)))
      return true;
  return false;
}

// A needle listed more often than once in this many bytes of the source is searched for by
// reading instead: the lists of a hostile text stay a small part of its size.
constexpr std::size_t kBytesPerListedOccurrence = 1024;

}  // namespace

IoStatus MemoryEditBuffer::LoadFile(OpenedFile& file) {
  SetText({});
  const FileStatus& status = file.status();
  if (status.size > static_cast<std::uint64_t>(limit_)) {
    return IoStatus::Failure("longer than the text limit of " + std::to_string(limit_) +
                             " characters");
  }
  if (std::unique_ptr<FileMapping> mapping = file.Map()) {
    mapping_ = std::move(mapping);
    Reset(mapping_->bytes());
    return IoStatus::Ok();
  }
  if (static_cast<std::size_t>(status.size) + 1 > owned_.capacity())
    ReserveLargeText(owned_, static_cast<std::size_t>(status.size) + 1);
  IoStatus read = file.ReadAll(owned_);
  if (!read.ok() || owned_.size() > static_cast<std::size_t>(limit_)) {
    owned_.clear();
    if (read.ok()) read = IoStatus::Failure("longer than the text limit");
  }
  Reset(owned_);
  return read;
}

IoStatus MemoryEditBuffer::SaveFile(TempFile& file) {
  // The kept pieces go in one writev; a produced piece is made a stretch at a time, each stretch
  // written with the pieces before it.
  std::vector<std::string_view> pieces;
  IoStatus written = IoStatus::Ok();
  for (std::size_t i = 0; i < PieceCount() && written; ++i) {
    const Piece& piece = PieceAt(i);
    if (!piece.produced) {
      pieces.emplace_back(piece.data, piece.length);
      continue;
    }
    for (Position at = 0; at < piece.length && written; at += kProducedStretch) {
      made_.clear();
      AppendFromPiece(piece, at, std::min(kProducedStretch, piece.length - at), made_);
      pieces.emplace_back(made_);
      written = file.Write(pieces);
      pieces.clear();
    }
  }
  if (written && (!pieces.empty() || PieceCount() == 0)) written = file.Write(pieces);
  if (takenFromChangedFile_ || (mapping_ && mapping_->Changed()))
    return IoStatus::Failure("the file changed while it was read");
  return written;
}

std::string MemoryEditBuffer::GetText() {
  std::string text;
  text.reserve(static_cast<std::size_t>(length_));
  if (length_ > 0) CopyRange({0, 0}, 0, length_, text);
  return text;
}

void MemoryEditBuffer::SetText(std::string_view text) {
  // A new string, so that the memory of a large text before goes back at once.
  std::string(text).swap(owned_);
  mapping_.reset();
  takenFromChangedFile_ = false;
  Reset(owned_);
}

std::string MemoryEditBuffer::TakeText() {
  std::string text;
  // Handed back and taken again, a text copied from a changed file is still one.
  bool fromChangedFile = takenFromChangedFile_;
  if (mapping_) {
    // A mapped file is large: its copy goes to fresh memory in huge pages, as a read one does,
    // and each stretch of the mapping is let go once copied. The mapping's pieces stand in it in
    // order, so no piece comes back to a page behind the one copied.
    constexpr Position kStretch = Position{2} << 20;
    // With room behind it for what the cleaner adds (a web archive cleaned as one text gets its
    // marker and a line break): a string that had to grow would move to fresh memory, the file
    // held twice. Room never written costs no memory.
    const auto textLength = static_cast<std::size_t>(length_);
    ReserveLargeText(text, textLength + 1 + textLength / 16 + (std::size_t{64} << 10));
    PagesAhead ahead(text.data(), textLength);
    const std::string_view mapped = mapping_->bytes();
    for (std::size_t i = 0; i < PieceCount(); ++i) {
      const Piece& piece = PieceAt(i);
      const bool inMapping = !piece.produced && Holds(mapped, piece.data);
      for (Position done = 0; done < piece.length; done += kStretch) {
        const Position stretch = std::min(kStretch, piece.length - done);
        AppendFromPiece(piece, done, stretch, text);
        if (inMapping) {
          const auto at = static_cast<std::size_t>(piece.data - mapped.data() + done);
          mapping_->LetGo(at, at + static_cast<std::size_t>(stretch));
        }
        ahead.Written(text.size());
      }
    }
    // Pages cut from the file while they were copied read as zeros; only the mapping knows.
    fromChangedFile = fromChangedFile || mapping_->Changed();
  } else if (SourceFirstAndInOrder()) {
    // Each piece of the source moves to where it goes, at or before where it stands.
    std::size_t kept = 0;
    std::string tail;
    for (std::size_t i = 0; i < PieceCount(); ++i) {
      const Piece& piece = PieceAt(i);
      if (!piece.produced && Holds(owned_, piece.data)) {
        const auto length = static_cast<std::size_t>(piece.length);
        std::memmove(&owned_[kept], piece.data, length);
        kept += length;
      } else {
        AppendFromPiece(piece, 0, piece.length, tail);
      }
    }
    owned_.resize(kept);
    owned_ += tail;
    text = std::move(owned_);
  } else {
    text = GetText();  // a rebuilt text whose stretches of the source stand otherwise
  }
  SetText({});
  takenFromChangedFile_ = fromChangedFile;
  return text;
}

void MemoryEditBuffer::PutText(std::string&& text) {
  owned_ = std::move(text);
  mapping_.reset();
  Reset(owned_);
}

bool MemoryEditBuffer::SourceFirstAndInOrder() const {
  const char* behind = owned_.data();  // where the pieces of the source so far end
  bool others = false;
  for (std::size_t i = 0; i < PieceCount(); ++i) {
    const Piece& piece = PieceAt(i);
    const bool ofSource = !piece.produced && Holds(owned_, piece.data);
    if (ofSource && (others || std::less<const char*>()(piece.data, behind))) return false;
    if (ofSource)
      behind = piece.data + piece.length;
    else
      others = true;
  }
  return true;
}

HeldText MemoryEditBuffer::TakeHeldText() {
  if (!mapping_ || PieceCount() != 1 || PieceAt(0).produced || PieceAt(0).data != source_.data() ||
      length_ != static_cast<Position>(source_.size()))
    return {TakeText(), nullptr};
  HeldText held{{}, std::move(mapping_)};
  SetText({});
  return held;
}

void MemoryEditBuffer::PutRebuiltText(HeldText&& held, std::vector<RebuiltPart>&& parts) {
  owned_ = std::move(held.owned);
  mapping_ = std::move(held.mapping);
  Reset(mapping_ ? mapping_->bytes() : std::string_view(owned_));
  after_.clear();  // the pieces are the parts, all before the cursor at the end
  length_ = 0;
  for (RebuiltPart& part : parts) {
    Piece piece{nullptr, 0};
    if (const auto* stretch = std::get_if<HeldStretch>(&part)) {
      piece.data = source_.data() + stretch->start;
      piece.length = static_cast<Position>(stretch->length);
    } else if (auto* own = std::get_if<std::string>(&part)) {
      const std::string& kept = appended_.emplace_back(std::move(*own));
      piece.data = kept.data();
      piece.length = static_cast<Position>(kept.size());
    } else {
      piece.producedAt = 0;
      piece.produced = produced_.emplace_back(std::move(std::get<2>(part))).get();
      piece.length = static_cast<Position>(piece.produced->size());
    }
    if (piece.length == 0) continue;
    before_.push_back(piece);
    length_ += piece.length;
  }
  cursor_ = length_;
}

void MemoryEditBuffer::Reset(std::string_view source) {
  source_ = source;
  expected_.clear();
  appended_.clear();
  produced_.clear();
  before_.clear();
  after_.clear();
  if (!source.empty()) after_.push_back({source.data(), static_cast<Position>(source.size())});
  cursor_ = 0;
  length_ = static_cast<Position>(source.size());
  selectionStart_ = selectionEnd_ = 0;
}

Position MemoryEditBuffer::TextLength() { return length_; }

Position MemoryEditBuffer::Clamp(Position position) const {
  return std::clamp<Position>(position, 0, length_);
}

const MemoryEditBuffer::Piece& MemoryEditBuffer::PieceAt(std::size_t index) const {
  return index < before_.size() ? before_[index]
                                : after_[after_.size() - 1 - (index - before_.size())];
}

MemoryEditBuffer::PieceSpot MemoryEditBuffer::Locate(Position position) const {
  PieceSpot spot{before_.size(), cursor_};
  while (position < spot.start) spot.start -= PieceAt(--spot.index).length;
  while (spot.start + PieceAt(spot.index).length <= position)
    spot.start += PieceAt(spot.index++).length;
  return spot;
}

void MemoryEditBuffer::CutAt(Position position) {
  while (position < cursor_) {
    after_.push_back(before_.back());
    before_.pop_back();
    cursor_ -= after_.back().length;
  }
  while (!after_.empty() && cursor_ + after_.back().length <= position) {
    cursor_ += after_.back().length;
    before_.push_back(after_.back());
    after_.pop_back();
  }
  if (position > cursor_) {
    Piece& piece = after_.back();
    const Position head = position - cursor_;
    Piece front = piece;
    front.length = head;
    before_.push_back(front);
    DropFront(piece, head);
    cursor_ = position;
  }
}

void MemoryEditBuffer::DropFront(Piece& piece, Position count) {
  if (piece.produced)
    piece.producedAt += count;
  else
    piece.data += count;
  piece.length -= count;
}

void MemoryEditBuffer::AppendFromPiece(const Piece& piece, Position at, Position length,
                                       std::string& out) {
  if (!piece.produced) {
    out.append(piece.data + at, static_cast<std::size_t>(length));
    return;
  }
  const std::size_t end = out.size();
  out.resize(end + static_cast<std::size_t>(length));
  piece.produced->Produce(static_cast<std::size_t>(piece.producedAt + at),
                          std::span<char>(out).subspan(end));
}

void MemoryEditBuffer::CopyRange(PieceSpot spot, Position from, Position to,
                                 std::string& out) const {
  for (; from < to; spot.start += PieceAt(spot.index++).length) {
    const Piece& piece = PieceAt(spot.index);
    const Position end = std::min(spot.start + piece.length, to);
    if (end <= from) continue;
    AppendFromPiece(piece, from - spot.start, end - from, out);
    from = end;
  }
}

std::size_t MemoryEditBuffer::FindInProduced(const Piece& piece, Position at, Position length,
                                             std::string_view needle, bool last) {
  constexpr std::size_t npos = std::string_view::npos;
  if (!piece.produced->MayHold(needle)) return npos;
  // Stretches overlapping by the needle's length less one, so that none is missed between two.
  const auto m = static_cast<Position>(needle.size());
  const Position stretch = std::max(kProducedStretch, 2 * m);
  const auto find = [&](Position from, Position to) {
    made_.clear();
    AppendFromPiece(piece, at + from, to - from, made_);
    const std::size_t found =
        last ? FindLastIgnoringCase(made_, needle) : FindIgnoringCase(made_, needle);
    return found == npos ? npos : static_cast<std::size_t>(from) + found;
  };
  if (!last) {
    for (Position from = 0;; from += stretch - m + 1) {
      const Position to = std::min(from + stretch, length);
      if (const std::size_t found = find(from, to); found != npos || to == length) return found;
    }
  }
  for (Position to = length;; to -= stretch - m + 1) {
    const Position from = std::max<Position>(to - stretch, 0);
    if (const std::size_t found = find(from, to); found != npos || from == 0) return found;
  }
}

void MemoryEditBuffer::ExpectSearches(std::span<const std::string_view> texts) {
  expected_.clear();
  if (source_.size() < listedFrom_) return;  // each search reads as ever
  for (std::string_view text : texts)
    if (!text.empty()) expected_.push_back({text, {}, true});
  if (expected_.empty()) return;
  const std::size_t limit = source_.size() / kBytesPerListedOccurrence + 16;
  ListOccurrencesIgnoringCase(source_, expected_, limit);
}

const NeedleOccurrences* MemoryEditBuffer::Expected(std::string_view needle) const {
  for (const NeedleOccurrences& expected : expected_)
    if (expected.needle == needle) return &expected;
  return nullptr;
}

std::size_t MemoryEditBuffer::FindInPiece(std::string_view bytes, std::string_view needle,
                                          const NeedleOccurrences* expected, bool last) const {
  if (!expected || !expected->complete || !Holds(source_, bytes.data()))
    return last ? FindLastIgnoringCase(bytes, needle) : FindIgnoringCase(bytes, needle);
  const auto begin = static_cast<std::size_t>(bytes.data() - source_.data());
  // The occurrences starting in the bytes' first `starts` places lie wholly inside them.
  const std::size_t starts = bytes.size() - needle.size() + 1;
  const std::vector<std::size_t>& offsets = expected->offsets;
  if (last) {
    auto after = std::lower_bound(offsets.begin(), offsets.end(), begin + starts);
    if (after == offsets.begin() || *--after < begin) return std::string_view::npos;
    return *after - begin;
  }
  const auto found = std::lower_bound(offsets.begin(), offsets.end(), begin);
  if (found == offsets.end() || *found >= begin + starts) return std::string_view::npos;
  return *found - begin;
}

// A pass that deletes leaves a join every few kilobytes, and hardly one of them holds a needle's
// first bytes at the piece's end: those are compared where they stand, and the window is copied
// only when they match.
bool MemoryEditBuffer::MayRunAcrossEnd(PieceSpot spot, Position joinFrom,
                                       std::string_view needle) const {
  const Piece& piece = PieceAt(spot.index);
  return piece.produced || EndsWithNeedleStart(piece.data + (joinFrom - spot.start),
                                               spot.start + piece.length - joinFrom, needle);
}

// Each piece is searched for the occurrences wholly inside it, and then the bytes about its end
// for those that run across the join: these start in the piece's last m - 1 bytes and reach at
// most m - 1 bytes on, so a window of them holds every such occurrence and no other.
Position MemoryEditBuffer::FindForward(std::string_view needle, Position from, Position to) {
  const auto m = static_cast<Position>(needle.size());
  const NeedleOccurrences* expected = Expected(needle);
  PieceSpot spot = Locate(from);
  for (Position at = from;; spot.start += PieceAt(spot.index++).length, at = spot.start) {
    const Piece& piece = PieceAt(spot.index);
    const Position end = spot.start + piece.length;
    const Position insideEnd = std::min(end, to);
    if (insideEnd - at >= m) {
      const std::size_t found =
          piece.produced ? FindInProduced(piece, at - spot.start, insideEnd - at, needle, false)
                         : FindInPiece({piece.data + (at - spot.start),
                                        static_cast<std::size_t>(insideEnd - at)},
                                       needle, expected, false);
      if (found != std::string_view::npos) return at + static_cast<Position>(found);
    }
    if (end >= to) return -1;
    const Position joinFrom = std::max(at, end - m + 1);
    const Position joinTo = std::min(end + m - 1, to);
    if (joinTo - joinFrom >= m && MayRunAcrossEnd(spot, joinFrom, needle)) {
      window_.clear();
      CopyRange(spot, joinFrom, joinTo, window_);
      const std::size_t found = FindIgnoringCase(window_, needle);
      if (found != std::string_view::npos) return joinFrom + static_cast<Position>(found);
    }
  }
}

// The same from the last piece down: in each, the occurrences across its end come after those
// inside it.
Position MemoryEditBuffer::FindBackward(std::string_view needle, Position from, Position to) {
  const auto m = static_cast<Position>(needle.size());
  const NeedleOccurrences* expected = Expected(needle);
  PieceSpot spot = Locate(to - 1);
  for (;; spot.start -= PieceAt(--spot.index).length) {
    const Piece& piece = PieceAt(spot.index);
    const Position end = spot.start + piece.length;
    const Position at = std::max(from, spot.start);
    const Position joinFrom = std::max(at, end - m + 1);
    const Position joinTo = std::min(end + m - 1, to);
    if (joinTo - joinFrom >= m && MayRunAcrossEnd(spot, joinFrom, needle)) {
      window_.clear();
      CopyRange(spot, joinFrom, joinTo, window_);
      const std::size_t found = FindLastIgnoringCase(window_, needle);
      if (found != std::string_view::npos) return joinFrom + static_cast<Position>(found);
    }
    const Position insideEnd = std::min(end, to);
    if (insideEnd - at >= m) {
      const std::size_t found =
          piece.produced ? FindInProduced(piece, at - spot.start, insideEnd - at, needle, true)
                         : FindInPiece({piece.data + (at - spot.start),
                                        static_cast<std::size_t>(insideEnd - at)},
                                       needle, expected, true);
      if (found != std::string_view::npos) return at + static_cast<Position>(found);
    }
    if (spot.start <= from) return -1;
  }
}

Position MemoryEditBuffer::SearchText(std::string_view text, Position start, Position end,
                                      SearchDirection direction) {
  const bool forward = direction == SearchDirection::Forward;
  // The searched characters run from `from` up to but not including `to`.
  const Position from = std::max<Position>(forward ? start : end, 0);
  const Position to = std::min<Position>((forward ? end : start) + 1, TextLength());
  if (text.empty() || to - from < static_cast<Position>(text.size())) return -1;
  return forward ? FindForward(text, from, to) : FindBackward(text, from, to);
}

void MemoryEditBuffer::SetSelectionStart(Position position) {
  selectionStart_ = selectionEnd_ = Clamp(position);
}

void MemoryEditBuffer::SetSelectionLength(Position length) {
  selectionEnd_ = std::max(selectionStart_, Clamp(selectionStart_ + length));
}

void MemoryEditBuffer::DeleteSelection() {
  if (selectionEnd_ <= selectionStart_) return;
  CutAt(selectionStart_);
  for (Position left = selectionEnd_ - selectionStart_; left > 0;) {
    Piece& piece = after_.back();
    if (piece.length <= left) {
      left -= piece.length;
      after_.pop_back();
    } else {
      DropFront(piece, left);
      left = 0;
    }
  }
  length_ -= selectionEnd_ - selectionStart_;
  selectionEnd_ = selectionStart_;
}

void MemoryEditBuffer::AppendText(std::string_view text) {
  if (!text.empty()) {
    CutAt(length_);
    const std::string& added = appended_.emplace_back(text);
    before_.push_back({added.data(), static_cast<Position>(added.size())});
    cursor_ = length_ += static_cast<Position>(added.size());
  }
  SetSelectionStart(TextLength());
}

void MemoryEditBuffer::SetTextLimit(Position limit) { limit_ = limit; }

std::string_view MemoryEditBuffer::ReadText(Position from, std::string& scratch) {
  if (from < 0 || from >= length_) return {};
  const PieceSpot spot = Locate(from);
  const Piece& piece = PieceAt(spot.index);
  const Position at = from - spot.start;
  const Position length = piece.length - at;
  if (!piece.produced) return {piece.data + at, static_cast<std::size_t>(length)};
  scratch.clear();
  AppendFromPiece(piece, at, std::min(kProducedStretch, length), scratch);
  return scratch;
}

std::string MemoryEditBuffer::TextRange(Position from, Position to) {
  from = Clamp(from);
  to = std::clamp<Position>(to, from, length_);
  if (to <= from) return {};
  const PieceSpot spot = Locate(from);
  const Piece& piece = PieceAt(spot.index);
  // Mostly a few characters of one piece of kept bytes: a fragment, or what stands about it.
  if (!piece.produced && to <= spot.start + piece.length)
    return std::string(piece.data + (from - spot.start), static_cast<std::size_t>(to - from));
  std::string text;
  text.reserve(static_cast<std::size_t>(to - from));
  CopyRange(spot, from, to, text);
  return text;
}

}  // namespace carvemontrix
