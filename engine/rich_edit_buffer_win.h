// RichEditBuffer: the desktop program's EditBuffer, the hidden rich edit control `RichEdit1`.
//
// The text lives in a Windows Rich Edit control that is never shown; each operation is one or a
// few messages to it, and files and texts pass in and out as plain ANSI text by streaming. The
// control has a text model of its own: it holds a line break as one character (positions count
// it once) and writes every break out as CR LF, keeps at most its text limit, and passes bytes
// through the ANSI code page. The buffer remembers the line break of the text it was given (CR
// LF, LF or CR; CR LF for a text without one) and turns the control's CR LF back into it, so a
// page saved with LF comes back with LF; TextLength is the length of the text as GetText gives
// it. So that nothing is lost in the control, a text it would not give back byte for byte is
// never written:
//
// - LoadFile refuses a file that holds a zero byte, is longer than the text limit, or does not
//   come back unchanged (line breaks of more than one kind, or any byte the code page would not
//   return), leaving the buffer empty and saying why;
// - after a SetText or AppendText the control did not take exactly, SaveFile refuses until the
//   next LoadFile, since a text built from what the control gave back may be short as well.
//
// Searches bounded by TextLength() - 1 reach the last character: the bounds are mapped to the
// control's own end, which counts a line break once.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "engine/edit_buffer.h"

namespace carvemontrix {

// The text limit the control is created with.
inline constexpr Position kRichEditTextLimit = 10'000'000;

// The one line break sequence a text uses.
enum class LineBreak { CrLf, Lf, Cr };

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
  Position SearchText(std::string_view text, Position start, Position end,
                      SearchDirection direction) override;
  void SetSelectionStart(Position position) override;
  void SetSelectionLength(Position length) override;
  void DeleteSelection() override;
  void AppendText(std::string_view text) override;
  void SetTextLimit(Position limit) override;

 private:
  void Create(HWND parent);
  // The end of the text in the control's positions (a line break counted once).
  Position CharacterCount();
  // How many characters the control makes of `text`.
  Position CharactersOf(std::string_view text) const;
  Position TextLimit();
  // Streams `text` in as the whole text; returns why the control does not now hold exactly
  // `text` (a phrase that follows "the text"), or an empty string when it does.
  std::string Replace(std::string_view text);
  // The control's whole text in the remembered line break; `error` is the transfer's.
  std::string ReadBack(DWORD& error);
  // Empties the control after a refused load.
  IoStatus Refuse(IoStatus reason);

  IoStatus created_ = IoStatus::Ok();
  HWND ownParent_ = nullptr;
  HWND control_ = nullptr;
  bool countsLineBreaksOnce_ = true;       // Rich Edit 2.0 and later; 1.0 counts CR LF twice
  std::string unsaveable_;                 // why SaveFile refuses; empty when it may write
  LineBreak lineBreak_ = LineBreak::CrLf;  // of the text last loaded or set
};

}  // namespace carvemontrix
