// Rich Edit reference: https://learn.microsoft.com/windows/win32/controls/rich-edit-controls
#include "engine/rich_edit_buffer_win.h"

#include <richedit.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/win32_io_win.h"

namespace carvemontrix {
namespace {

constexpr DWORD kStyles = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_MULTILINE | WS_HSCROLL |
                          ES_AUTOHSCROLL | WS_VSCROLL | ES_AUTOVSCROLL;
// The control is never shown; the desktop program places it where its window wants it.
constexpr int kInitialSize = 100;
constexpr char kInitialText[] = "RichEdit1\r\n";

struct RichEditLibrary {
  const char* className = nullptr;  // null when no rich edit library loads
  bool countsLineBreaksOnce = true;
};

// OLE is initialised and the library loaded once for the process, the newest that loads.
const RichEditLibrary& LoadRichEditLibrary() {
  static const RichEditLibrary library = [] {
    ::OleInitialize(nullptr);
    if (::LoadLibraryA("RICHED20.DLL")) return RichEditLibrary{"RichEdit20A", true};
    if (::LoadLibraryA("RICHED32.DLL") || ::LoadLibraryA("RICHED.DLL"))
      return RichEditLibrary{"RichEdit", false};
    return RichEditLibrary{};
  }();
  return library;
}

// EM_STREAMIN and EM_STREAMOUT call back into a source or a sink; a false result stops the
// transfer, and the control reports it in EDITSTREAM's dwError.
template <typename Source>
DWORD CALLBACK ReadCallback(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got) {
  auto* source = reinterpret_cast<Source*>(cookie);
  return source->Read(reinterpret_cast<char*>(buffer), wanted, *got) ? 0 : 1;
}

template <typename Sink>
DWORD CALLBACK WriteCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  *done = count;
  auto* sink = reinterpret_cast<Sink*>(cookie);
  return sink->Write(reinterpret_cast<const char*>(buffer), count) ? 0 : 1;
}

// Replaces the control's whole text with the source's bytes (SF_TEXT without SFF_SELECTION).
template <typename Source>
DWORD StreamIn(HWND control, Source& source) {
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, &ReadCallback<Source>};
  ::SendMessageA(control, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
  return stream.dwError;
}

// Hands the control's whole text to the sink.
template <typename Sink>
DWORD StreamOut(HWND control, Sink& sink) {
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&sink), 0, &WriteCallback<Sink>};
  ::SendMessageA(control, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
  return stream.dwError;
}

struct BytesSource {
  std::string_view rest;

  bool Read(char* into, LONG wanted, LONG& got) {
    const std::size_t count = std::min(rest.size(), static_cast<std::size_t>(wanted));
    std::memcpy(into, rest.data(), count);
    rest.remove_prefix(count);
    got = static_cast<LONG>(count);
    return true;
  }
};

std::string ZeroByte(std::size_t at) {
  return "holds a zero byte (at byte " + std::to_string(at) +
         "), which the rich edit control cannot hold";
}

struct StringSink {
  std::string text;

  bool Write(const char* bytes, LONG count) {
    text.append(bytes, static_cast<std::size_t>(count));
    return true;
  }
};

// The text's line break is the first one it holds; a text without any gets the control's own.
LineBreak LineBreakOf(std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return LineBreak::CrLf;
  if (text[at] == '\n') return LineBreak::Lf;
  return text.substr(at, 2) == "\r\n" ? LineBreak::CrLf : LineBreak::Cr;
}

// The control writes every line break as CR LF; each becomes the text's own break again. The
// text only shrinks, so one pass in place does it.
void ToLineBreak(std::string& text, LineBreak lineBreak) {
  if (lineBreak == LineBreak::CrLf) return;
  const char kept = lineBreak == LineBreak::Lf ? '\n' : '\r';
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size(); ++in, ++out) {
    const bool crLf = text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n';
    text[out] = crLf ? kept : text[in];
    in += crLf;
  }
  text.resize(out);
}

// Why `held` is not `wanted`, the text the control was given; empty when they are equal. Both
// are in the line break of `wanted`, so a break that differs is one of a second kind.
std::string Difference(std::string_view wanted, std::string_view held) {
  if (held == wanted) return {};
  const auto isBreak = [](std::string_view text, std::size_t at) {
    return at < text.size() && (text[at] == '\r' || text[at] == '\n');
  };
  std::size_t at =
      std::mismatch(wanted.begin(), wanted.end(), held.begin(), held.end()).first - wanted.begin();
  // A CR LF against a lone CR shows only at the LF, after the CR both texts hold.
  const auto isLf = [](std::string_view text, std::size_t at) {
    return at < text.size() && text[at] == '\n';
  };
  if (at > 0 && wanted[at - 1] == '\r' && (isLf(wanted, at) || isLf(held, at))) --at;
  if (isBreak(wanted, at) || isBreak(held, at)) {
    return "mixes line breaks of more than one kind (at byte " + std::to_string(at) +
           "), which the rich edit control would write back as one";
  }
  return "would not come back unchanged from the rich edit control (from byte " +
         std::to_string(at) + " on)";
}

IoStatus TransferFailure(DWORD error) {
  return IoStatus::Failure("the rich edit control failed the transfer (error " +
                           std::to_string(error) + ")");
}

}  // namespace

RichEditBuffer::RichEditBuffer(HWND parent) { Create(parent); }

RichEditBuffer::RichEditBuffer() {
  ownParent_ = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
  if (ownParent_ == nullptr) {
    created_ = LastErrorFailure();
    return;
  }
  Create(ownParent_);
}

RichEditBuffer::~RichEditBuffer() {
  if (control_ != nullptr) ::DestroyWindow(control_);
  if (ownParent_ != nullptr) ::DestroyWindow(ownParent_);
}

void RichEditBuffer::Create(HWND parent) {
  const RichEditLibrary& library = LoadRichEditLibrary();
  if (library.className == nullptr) {
    created_ = IoStatus::Failure("no rich edit library loads (RICHED20.DLL, RICHED32.DLL)");
    return;
  }
  countsLineBreaksOnce_ = library.countsLineBreaksOnce;
  control_ = ::CreateWindowExA(0, library.className, "", kStyles, 0, 0, kInitialSize, kInitialSize,
                               parent, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  if (control_ == nullptr) {
    created_ = LastErrorFailure();
    return;
  }
  ::ShowWindow(control_, SW_HIDE);
  // Nothing is ever undone. Without an undo stack a deletion keeps no copy of what it removed,
  // and under Wine it is 1.5 to 5 times faster.
  ::SendMessageA(control_, EM_SETUNDOLIMIT, 0, 0);
  SetText(kInitialText);
  SetTextLimit(kRichEditTextLimit);
}

Position RichEditBuffer::CharacterCount() {
  if (!countsLineBreaksOnce_) return ::GetWindowTextLengthA(control_);
  GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
  return ::SendMessageA(control_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0);
}

Position RichEditBuffer::CharactersOf(std::string_view text) const {
  auto count = static_cast<Position>(text.size());
  if (!countsLineBreaksOnce_) return count;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2)) {
    --count;
  }
  return count;
}

Position RichEditBuffer::TextLimit() { return ::SendMessageA(control_, EM_GETLIMITTEXT, 0, 0); }

std::string RichEditBuffer::Replace(std::string_view text) {
  lineBreak_ = LineBreakOf(text);
  BytesSource source{text};
  if (const DWORD error = StreamIn(control_, source); error != 0)
    return "was not taken whole by the rich edit control (error " + std::to_string(error) + ")";
  if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos)
    return ZeroByte(zero);
  if (static_cast<Position>(text.size()) > TextLimit())
    return "is longer than the text limit of " + std::to_string(TextLimit()) + " characters";
  return Difference(text, GetText());
}

IoStatus RichEditBuffer::Refuse(IoStatus reason) {
  Replace({});
  return reason;
}

IoStatus RichEditBuffer::LoadFile(OpenedFile& file) {
  if (control_ == nullptr) return created_;
  unsaveable_.clear();
  // A file too long for the control is refused before its bytes are read.
  if (file.status().size > static_cast<std::uint64_t>(TextLimit())) {
    return Refuse(IoStatus::Failure("longer than the text limit of " +
                                    std::to_string(TextLimit()) + " characters"));
  }
  std::string bytes;
  if (IoStatus read = file.ReadAll(bytes); !read) return Refuse(std::move(read));
  if (std::string refusal = Replace(bytes); !refusal.empty())
    return Refuse(IoStatus::Failure(std::move(refusal)));
  return IoStatus::Ok();
}

IoStatus RichEditBuffer::SaveFile(TempFile& file) {
  if (control_ == nullptr) return created_;
  if (!unsaveable_.empty()) return IoStatus::Failure("not written: the text " + unsaveable_);
  DWORD error = 0;
  const std::string text = ReadBack(error);
  if (error != 0) return TransferFailure(error);
  return file.Write({text});
}

std::string RichEditBuffer::ReadBack(DWORD& error) {
  StringSink sink;
  sink.text.reserve(static_cast<std::size_t>(::GetWindowTextLengthA(control_)));
  error = StreamOut(control_, sink);
  ToLineBreak(sink.text, lineBreak_);
  return std::move(sink.text);
}

std::string RichEditBuffer::GetText() {
  DWORD error = 0;
  return control_ != nullptr ? ReadBack(error) : std::string();
}

void RichEditBuffer::SetText(std::string_view text) {
  if (control_ == nullptr) return;
  // The first text the control could not hold keeps the buffer from saving until a new load.
  if (std::string lost = Replace(text); unsaveable_.empty()) unsaveable_ = std::move(lost);
}

// The length of the text as GetText gives it, so that a page's measure is the same in every
// buffer: the control's own length counts each break as CR LF, twice.
Position RichEditBuffer::TextLength() {
  if (control_ == nullptr) return 0;
  return lineBreak_ == LineBreak::CrLf ? ::GetWindowTextLengthA(control_) : CharacterCount();
}

Position RichEditBuffer::SearchText(std::string_view text, Position start, Position end,
                                    SearchDirection direction) {
  if (control_ == nullptr || text.empty()) return -1;
  const bool forward = direction == SearchDirection::Forward;
  // The control searches the characters from `from` up to but not including `to`. The callers'
  // inclusive upper bound, often TextLength() - 1, is mapped to at most the control's end: a
  // literal TextLength() - 1 would leave out the last character of a text without line breaks.
  const Position from = std::max<Position>(forward ? start : end, 0);
  const Position to = std::min<Position>((forward ? end : start) + 1, CharacterCount());
  if (to <= from) return -1;
  const std::string sought(text);
  FINDTEXTA find{};
  find.chrg = forward ? CHARRANGE{static_cast<LONG>(from), static_cast<LONG>(to)}
                      : CHARRANGE{static_cast<LONG>(to), static_cast<LONG>(from)};
  find.lpstrText = sought.c_str();
  return ::SendMessageA(control_, EM_FINDTEXT, forward ? FR_DOWN : 0,
                        reinterpret_cast<LPARAM>(&find));
}

void RichEditBuffer::SetSelectionStart(Position position) {
  CHARRANGE caret{static_cast<LONG>(position), static_cast<LONG>(position)};
  ::SendMessageA(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
}

void RichEditBuffer::SetSelectionLength(Position length) {
  CHARRANGE selection{};
  ::SendMessageA(control_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  selection.cpMax = selection.cpMin + static_cast<LONG>(length);
  ::SendMessageA(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
}

void RichEditBuffer::DeleteSelection() {
  ::SendMessageA(control_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
}

void RichEditBuffer::AppendText(std::string_view text) {
  SetSelectionStart(TextLength());
  if (!text.empty()) {
    const std::string appended(text);
    const Position before = CharacterCount();
    ::SendMessageA(control_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(appended.c_str()));
    // Past the text limit the control takes only part of the text, or none of it.
    if (CharacterCount() - before < CharactersOf(appended) && unsaveable_.empty()) {
      unsaveable_ = "would pass the text limit of " + std::to_string(TextLimit()) +
                    " characters with the appended text";
    }
  }
  SetSelectionStart(TextLength());
}

void RichEditBuffer::SetTextLimit(Position limit) {
  ::SendMessageA(control_, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(limit));
}

}  // namespace carvemontrix
