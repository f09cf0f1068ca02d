// MemoryEditBuffer: a portable, byte-exact EditBuffer held in memory.
//
// Every byte of a loaded file (CR, LF and zero bytes included) is kept and written back as it
// was unless a deletion removes it. TextLength is the byte count and positions are byte offsets.
// The text is a list of pieces, the spans of the source that are kept, and the source is never
// written: a large file is cleaned in a read-only mapping of it (no copy, no fresh memory to
// zero), a deletion only cuts a piece, and saving writes the pieces with one writev. A text
// rebuilt from parts (engine/text/rebuilt_text.h) keeps a produced part as a piece that is made a
// stretch at a time where it is read, searched or saved, and left unmade by a search for a text
// it cannot hold. Searches look inside each piece and, at each join, at the few bytes either
// side of it. The list is held split at a cursor, the last edit's place, so that the edits of a
// pass, which move forward, each cost a constant time however many pieces there are. The texts a
// cleaner says it will search for are listed in one read of the source, and a search inside a
// piece of the source then looks them up instead of reading the piece.
#pragma once

#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/file_system.h"
#include "engine/text/edit_buffer.h"
#include "engine/text/text_search.h"

namespace carvemontrix {

class MemoryEditBuffer final : public EditBuffer {
 public:
  // From this length on one listing read costs less than the searches it replaces, in the
  // processor's cache or not (four needles listed in half the time of four searches); a shorter
  // text is read by each search as ever, where the listing was not seen to pay.
  static constexpr std::size_t kListedFromBytes = std::size_t{8} << 20;

  // `listedFrom`: the fewest bytes of a text whose expected searches are listed.
  explicit MemoryEditBuffer(std::size_t listedFrom = kListedFromBytes) : listedFrom_(listedFrom) {}

  IoStatus LoadFile(OpenedFile& file) override;
  // Fails, writing what it may, when the mapped file changed while it was read.
  IoStatus SaveFile(TempFile& file) override;
  std::string GetText() override;
  void SetText(std::string_view text) override;
  // Moves the kept pieces together in the text's own string and hands that over; the text of
  // a mapped file is copied, into huge pages.
  std::string TakeText() override;
  void PutText(std::string&& text) override;
  // Hands over the mapping of a loaded file while its text is the whole file.
  HeldText TakeHeldText() override;
  // Keeps the parts as they are; a produced one is made a stretch at a time where it is read.
  void PutRebuiltText(HeldText&& held, std::vector<RebuiltPart>&& parts) override;
  Position TextLength() override;
  // A view of the piece that holds `from`; a produced piece is made a stretch into `scratch`.
  std::string_view ReadText(Position from, std::string& scratch) override;
  // Copies the pieces' bytes straight out; a produced piece makes just the characters asked for.
  std::string TextRange(Position from, Position to) override;
  Position SearchText(std::string_view text, Position start, Position end,
                      SearchDirection direction) override;
  void ExpectSearches(std::span<const std::string_view> texts) override;
  void SetSelectionStart(Position position) override;
  void SetSelectionLength(Position length) override;
  void DeleteSelection() override;
  void AppendText(std::string_view text) override;
  void SetTextLimit(Position limit) override;

  // The selection DeleteSelection would remove, clamped to the text.
  Position SelectionStart() const { return selectionStart_; }
  Position SelectionEnd() const { return selectionEnd_; }

 private:
  // Kept bytes at `data`, or, when `produced` is set, the produced text's characters from
  // `producedAt` on. The two share their place: a piece is copied at every edit, and a text of
  // many edits holds many pieces.
  struct Piece {
    union {
      const char* data;
      Position producedAt;
    };
    Position length;
    const ProducedText* produced = nullptr;
  };
  // A produced text is searched, and saved, this many characters at a time.
  static constexpr Position kProducedStretch = Position{256} << 10;
  // A piece by its index in the text, and where in the text it begins.
  struct PieceSpot {
    std::size_t index;
    Position start;
  };

  // Whether the pieces of the owned source come before every other piece and each after the
  // last, as edits and appends leave them: then the text can be taken out where it stands.
  bool SourceFirstAndInOrder() const;
  // Starts the text over as the whole of `source` (the owned string's or the mapping's bytes).
  void Reset(std::string_view source);
  std::size_t PieceCount() const { return before_.size() + after_.size(); }
  const Piece& PieceAt(std::size_t index) const;
  // The piece that holds the character at `position` (0 <= position < TextLength()).
  PieceSpot Locate(Position position) const;
  // Moves the cursor to the piece boundary at `position`, cutting the piece there if need be.
  void CutAt(Position position);
  // Appends the text from `from` up to `to` to `out`, starting in the piece at `spot`.
  void CopyRange(PieceSpot spot, Position from, Position to, std::string& out) const;
  // Appends `length` characters of the piece from its `at`-th on.
  static void AppendFromPiece(const Piece& piece, Position at, Position length, std::string& out);
  // The piece without its first `count` characters.
  static void DropFront(Piece& piece, Position count);
  // The first (or last) occurrence of `needle` wholly inside `length` characters of a produced
  // piece from its `at`-th on, relative to `at`, or npos; made a stretch at a time when it may
  // be there at all. Kept out of line, so that the search loops over the other pieces stay small.
  [[gnu::noinline]] std::size_t FindInProduced(const Piece& piece, Position at, Position length,
                                               std::string_view needle, bool last);
  // The expected search for `needle` (its occurrences when `complete`), or null when there is
  // none.
  const NeedleOccurrences* Expected(std::string_view needle) const;
  // The first (or last) occurrence wholly inside the bytes of one piece: by the listing of an
  // expected needle when the piece is a span of the source, else by reading the piece; npos
  // when there is none.
  std::size_t FindInPiece(std::string_view bytes, std::string_view needle,
                          const NeedleOccurrences* expected, bool last) const;
  // Whether an occurrence of `needle` may start from `joinFrom` on in the piece at `spot` and run
  // across its end: the piece's bytes from such a start to its end begin the needle.
  bool MayRunAcrossEnd(PieceSpot spot, Position joinFrom, std::string_view needle) const;
  Position FindForward(std::string_view needle, Position from, Position to);
  Position FindBackward(std::string_view needle, Position from, Position to);
  Position Clamp(Position position) const;

  std::string owned_;                     // the source when it is not a mapping
  std::unique_ptr<FileMapping> mapping_;  // the source when it is one
  // The text taken out was copied from a mapping of a file that changed meanwhile: handed back
  // in, it is still not the file's and must never be written.
  bool takenFromChangedFile_ = false;
  std::size_t listedFrom_;
  std::string_view source_;  // the bytes the pieces of the source point into
  // The expected searches, with their occurrences in the source when they are listed.
  std::vector<NeedleOccurrences> expected_;
  std::deque<std::string> appended_;  // text appended; a deque never moves its strings
  std::vector<std::unique_ptr<ProducedText>> produced_;  // what the produced pieces make
  std::string made_;           // a stretch of a produced piece, while it is searched or saved
  std::vector<Piece> before_;  // the pieces before the cursor, in order
  std::vector<Piece> after_;   // the pieces from the cursor on, the last first
  Position cursor_ = 0;        // where after_.back() begins
  Position length_ = 0;
  std::string window_;  // the bytes about a join, while a search looks across it
  Position selectionStart_ = 0;
  Position selectionEnd_ = 0;
  Position limit_ = std::numeric_limits<Position>::max();
};

}  // namespace carvemontrix
