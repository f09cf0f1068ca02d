// RichEditBuffer: the desktop program's EditBuffer, the hidden rich edit control `RichEdit1`.
//
// The text is written out of a Windows Rich Edit control that is never shown. The control has a
// text model of its own: it holds a line break as one character (positions count it once),
// writes every break out as CR LF, keeps at most its text limit, and passes bytes through the
// ANSI code page. Under Wine each message that edits it costs time in proportion to the whole
// text (it renumbers and lays out every paragraph after the edit), and a file is cleaned with
// thousands of them, so the buffer works on its own copy of the text in the control's model and
// hands the control the text only when it is written: SaveFile puts the text into the control,
// reads it back and writes what came back. A control that holds a text is replaced for this by a
// new one made like it (same parent, place, limit and colour), since emptying one costs Wine
// time that grows with the square of the text; window() is the control of the moment. The copy
// holds each line break as one character that says which break it was (CR LF, LF or CR), so
// searches and selections count a break once as the control does, a deletion takes the breaks it
// covers with it, and every break that survives is written back as it was in the file. TextLength
// is the length of the text as GetText gives it. So that nothing is lost in the control, a text it
// would not give back byte for byte is never written:
//
// - LoadFile refuses a file that holds a zero byte or is longer than the text limit, leaving the
//   buffer empty and saying why;
// - after a SetText or AppendText the control could not take whole (a zero byte, past the text
//   limit), SaveFile refuses until the next LoadFile, since a text built from what the control
//   gave back may be short as well;
// - SaveFile refuses a text the control does not give back unchanged (a byte the code page
//   would not return).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/text/edit_buffer.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix {

// The text limit the control is created with.
inline constexpr Position kRichEditTextLimit = 10'000'000;

class RichEditBuffer final : public EditBuffer {
 public:
  // The control as a hidden child of `parent`, the desktop program's main window.
  explicit RichEditBuffer(HWND parent);
  // The control inside a hidden message-only window of its own, for programs without a window.
  RichEditBuffer();
  RichEditBuffer(const RichEditBuffer&) = delete;
  RichEditBuffer& operator=(const RichEditBuffer&) = delete;
  ~RichEditBuffer() override;

  // Why the control could not be made. Without it LoadFile and SaveFile fail with this reason,
  // TextLength is 0 and every search finds nothing.
  const IoStatus& created() const { return created_; }
  HWND window() const { return control_; }

  IoStatus LoadFile(OpenedFile& file) override;
  IoStatus SaveFile(TempFile& file) override;
  std::string GetText() override;
  void SetText(std::string_view text) override;
  Position TextLength() override;
  std::string_view ReadText(Position from, std::string& scratch) override;
  Position SearchText(std::string_view text, Position start, Position end,
                      SearchDirection direction) override;
  void SetSelectionStart(Position position) override;
  void SetSelectionLength(Position length) override;
  void DeleteSelection() override;
  void AppendText(std::string_view text) override;
  void SetTextLimit(Position limit) override;
  // The control's background, kept by every control that takes its place.
  void SetBackgroundColor(COLORREF color);

 private:
  void Create(HWND parent);
  // A hidden control in `bounds` of `parent`, with the text limit and background; null when it
  // cannot be made.
  HWND NewControl(HWND parent, const RECT& bounds) const;
  // Puts a new empty control in the place of control_; false when none can be made.
  bool Renew();
  // Makes `text` the whole text, as much of it as the control would take; false when that is
  // not all of it.
  bool Assign(std::string_view text);
  // Puts the text into the control unless it holds it already; returns why the control does
  // not now give back exactly the text (a phrase that follows "the text"), or an empty string.
  std::string Hold(std::string_view held);
  // The CR LF breaks among characters of the copy.
  Position CrLfCountOf(std::string_view held) const;
  // A text of the copy as GetText gives it.
  std::string FromHeld(std::string_view held) const;
  // Empties the buffer after a refused load.
  IoStatus Refuse(IoStatus reason);

  IoStatus created_ = IoStatus::Ok();
  HWND ownParent_ = nullptr;
  HWND control_ = nullptr;
  // The text, each line break one character: crLf_ for CR LF, LF or CR.
  MemoryEditBuffer text_;
  std::optional<char> crLf_;
  Position crLfCount_ = 0;  // the CR LF breaks in text_, each two bytes in GetText
  Position limit_ = 0;      // the control's text limit, in its characters
  std::optional<COLORREF> background_;
  bool controlHoldsText_ = false;  // the control holds text_ as it is now
  std::string unsaveable_;         // why SaveFile refuses; empty when it may write
};

}  // namespace carvemontrix
