// Rich Edit reference: https://learn.microsoft.com/windows/win32/controls/rich-edit-controls
#include "engine/text/rich_edit_buffer_win.h"

#include <richedit.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/fs/win32_io_win.h"

namespace carvemontrix {
namespace {

// The scroll bars are always there, disabled while the text fits (ES_DISABLENOSCROLL): one that
// appears changes the control's client area, and Wine lays out every paragraph again for it, so
// a text too wide and too long for the control would be laid out three times instead of once.
constexpr DWORD kStyles = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_MULTILINE | WS_HSCROLL |
                          ES_AUTOHSCROLL | WS_VSCROLL | ES_AUTOVSCROLL | ES_DISABLENOSCROLL;
// The control is never shown; the desktop program places it where its window wants it.
constexpr int kInitialSize = 100;
constexpr char kInitialText[] = "RichEdit1\r\n";

struct RichEditLibrary {
  const char* className = nullptr;  // null when no rich edit library loads
};

// OLE is initialised and the library loaded once for the process, the newest that loads.
const RichEditLibrary& LoadRichEditLibrary() {
  static const RichEditLibrary library = [] {
    ::OleInitialize(nullptr);
    if (::LoadLibraryA("RICHED20.DLL")) return RichEditLibrary{"RichEdit20A"};
    if (::LoadLibraryA("RICHED32.DLL") || ::LoadLibraryA("RICHED.DLL"))
      return RichEditLibrary{"RichEdit"};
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

constexpr std::size_t npos = std::string_view::npos;

// The byte that stands for a CR LF in the buffer's copy of a text: one the text does not hold,
// the zero byte unless the text holds one. A text that holds every byte keeps its CR LF as two
// characters; it holds a zero byte, so it is never written.
std::optional<char> CrLfByteFor(std::string_view text) {
  bool held[256] = {};
  for (const char c : text) held[static_cast<unsigned char>(c)] = true;
  for (int c = 0; c < 256; ++c) {
    if (!held[c] && c != '\r' && c != '\n') return static_cast<char>(c);
  }
  return std::nullopt;
}

// `text` with each CR LF made the one character `crLf`.
std::string ToHeld(std::string_view text, std::optional<char> crLf) {
  if (!crLf) return std::string(text);
  std::string held;
  held.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool pair = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    held += pair ? *crLf : text[at];
    at += pair;
  }
  return held;
}

// The byte of the text as GetText gives it at which the control's text `back`, where every
// break is CR LF, first differs from `held`, whose CR LF are the one character `crLf`; npos when
// it does not.
std::size_t FirstDifference(std::string_view held, char crLf, std::string_view back) {
  std::size_t at = 0;    // in `back`
  std::size_t byte = 0;  // in the text
  for (const char c : held) {
    if (c == crLf || c == '\r' || c == '\n') {
      if (back.substr(at, 2) != "\r\n") return byte;
      at += 2;
      byte += c == crLf ? 2 : 1;
    } else {
      if (at >= back.size() || back[at] != c) return byte;
      ++at;
      ++byte;
    }
  }
  return at == back.size() ? npos : byte;
}

std::string LongerThan(Position limit) {
  return "longer than the text limit of " + std::to_string(limit) + " characters";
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
  if (LoadRichEditLibrary().className == nullptr) {
    created_ = IoStatus::Failure("no rich edit library loads (RICHED20.DLL, RICHED32.DLL)");
    return;
  }
  limit_ = kRichEditTextLimit;
  control_ = NewControl(parent, {0, 0, kInitialSize, kInitialSize});
  if (control_ == nullptr) {
    created_ = LastErrorFailure();
    return;
  }
  SetText(kInitialText);
  Hold(text_.GetText());
}

HWND RichEditBuffer::NewControl(HWND parent, const RECT& bounds) const {
  HWND control =
      ::CreateWindowExA(0, LoadRichEditLibrary().className, "", kStyles, bounds.left, bounds.top,
                        bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr,
                        ::GetModuleHandleA(nullptr), nullptr);
  if (control == nullptr) return nullptr;
  ::ShowWindow(control, SW_HIDE);
  // Nothing is ever undone. Without an undo stack the control keeps no copy of a text it is
  // given in place of another.
  ::SendMessageA(control, EM_SETUNDOLIMIT, 0, 0);
  ::SendMessageA(control, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(limit_));
  if (background_) ::SendMessageA(control, EM_SETBKGNDCOLOR, 0, *background_);
  return control;
}

bool RichEditBuffer::Renew() {
  HWND parent = ::GetParent(control_);
  RECT bounds{};
  ::GetWindowRect(control_, &bounds);
  ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
  HWND control = NewControl(parent, bounds);
  if (control == nullptr) return false;
  // In the old control's place among its siblings.
  ::SetWindowPos(control, control_, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  ::DestroyWindow(control_);
  control_ = control;
  return true;
}

bool RichEditBuffer::Assign(std::string_view text) {
  crLf_ = CrLfByteFor(text);
  std::string held = ToHeld(text, crLf_);
  const bool whole = static_cast<Position>(held.size()) <= limit_;
  if (!whole) held.resize(static_cast<std::size_t>(limit_));
  crLfCount_ = CrLfCountOf(held);
  text_.SetText(held);
  controlHoldsText_ = false;
  return whole;
}

Position RichEditBuffer::CrLfCountOf(std::string_view held) const {
  return crLf_ ? std::count(held.begin(), held.end(), *crLf_) : 0;
}

std::string RichEditBuffer::FromHeld(std::string_view held) const {
  if (!crLf_) return std::string(held);
  std::string text;
  text.reserve(held.size() + static_cast<std::size_t>(crLfCount_));
  for (const char c : held) c == *crLf_ ? text.append("\r\n") : text.append(1, c);
  return text;
}

std::string RichEditBuffer::Hold(std::string_view held) {
  if (controlHoldsText_) return {};
  // Wine's control takes time that grows with the square of the text to remove the text it
  // holds, whichever way it is removed, but makes and destroys a control at once: the text goes
  // into a new control made like this one.
  if (::GetWindowTextLengthA(control_) > 0 && !Renew())
    return "was not put into a new rich edit control (" + LastErrorFailure().error() + ")";
  // Only a text without a zero byte is written, and its CR LF are zero bytes here.
  const char crLf = crLf_.value_or('\0');
  // The control gets every break as a lone CR, so no piece of the stream can end inside one.
  std::string single(held);
  std::replace_if(
      single.begin(), single.end(), [crLf](char c) { return c == crLf || c == '\n'; }, '\r');
  BytesSource source{single};
  if (const DWORD error = StreamIn(control_, source); error != 0)
    return "was not taken whole by the rich edit control (error " + std::to_string(error) + ")";
  StringSink sink;
  sink.text.reserve(held.size() + static_cast<std::size_t>(crLfCount_));
  if (const DWORD error = StreamOut(control_, sink); error != 0)
    return "was not read back whole from the rich edit control (error " + std::to_string(error) +
           ")";
  if (const std::size_t at = FirstDifference(held, crLf, sink.text); at != npos) {
    return "would not come back unchanged from the rich edit control (from byte " +
           std::to_string(at) + " on)";
  }
  controlHoldsText_ = true;
  return {};
}

IoStatus RichEditBuffer::Refuse(IoStatus reason) {
  Assign({});
  return reason;
}

IoStatus RichEditBuffer::LoadFile(OpenedFile& file) {
  if (control_ == nullptr) return created_;
  unsaveable_.clear();
  // A file too long for the control is refused before its bytes are read.
  if (file.status().size > static_cast<std::uint64_t>(limit_))
    return Refuse(IoStatus::Failure(LongerThan(limit_)));
  std::string bytes;
  if (IoStatus read = file.ReadAll(bytes); !read) return Refuse(std::move(read));
  if (const std::size_t zero = bytes.find('\0'); zero != npos)
    return Refuse(IoStatus::Failure(ZeroByte(zero)));
  if (!Assign(bytes)) return Refuse(IoStatus::Failure(LongerThan(limit_)));
  return IoStatus::Ok();
}

IoStatus RichEditBuffer::SaveFile(TempFile& file) {
  if (control_ == nullptr) return created_;
  if (!unsaveable_.empty()) return IoStatus::Failure("not written: the text " + unsaveable_);
  const std::string held = text_.GetText();
  if (std::string lost = Hold(held); !lost.empty())
    return IoStatus::Failure("not written: the text " + lost);
  return file.Write({FromHeld(held)});
}

std::string RichEditBuffer::GetText() { return FromHeld(text_.GetText()); }

void RichEditBuffer::SetText(std::string_view text) {
  if (control_ == nullptr) return;
  std::string lost;
  if (const std::size_t zero = text.find('\0'); zero != npos) lost = ZeroByte(zero);
  if (!Assign(text) && lost.empty()) lost = "is " + LongerThan(limit_);
  // The first text the control could not hold keeps the buffer from saving until a new load.
  if (unsaveable_.empty()) unsaveable_ = std::move(lost);
}

Position RichEditBuffer::TextLength() { return text_.TextLength() + crLfCount_; }

std::string_view RichEditBuffer::ReadText(Position from, std::string& scratch) {
  // A stretch at a time: a reader that reads again behind each edit copies little.
  constexpr std::size_t kStretch = std::size_t{64} << 10;
  const std::string_view held = text_.ReadText(from, scratch).substr(0, kStretch);
  if (!crLf_ || held.find(*crLf_) == std::string_view::npos) return held;
  if (held.data() != scratch.data()) scratch.assign(held);
  std::replace(scratch.begin(), scratch.end(), *crLf_, '\n');
  return scratch;
}

Position RichEditBuffer::SearchText(std::string_view text, Position start, Position end,
                                    SearchDirection direction) {
  return text_.SearchText(text, start, end, direction);
}

void RichEditBuffer::SetSelectionStart(Position position) { text_.SetSelectionStart(position); }

void RichEditBuffer::SetSelectionLength(Position length) { text_.SetSelectionLength(length); }

void RichEditBuffer::DeleteSelection() {
  const Position from = text_.SelectionStart();
  const Position to = text_.SelectionEnd();
  if (to <= from) return;
  crLfCount_ -= CrLfCountOf(text_.TextRange(from, to));
  text_.DeleteSelection();
  controlHoldsText_ = false;
}

void RichEditBuffer::AppendText(std::string_view text) {
  if (control_ == nullptr) return;
  std::string lost;
  if (const std::size_t zero = text.find('\0'); zero != npos)
    lost = ZeroByte(static_cast<std::size_t>(TextLength()) + zero);
  // A text that holds the byte standing for CR LF here is taken in with a byte of its own.
  if (crLf_ && text.find(*crLf_) != npos) {
    std::string whole = GetText();
    whole += text;
    if (!Assign(whole) && lost.empty()) lost = "is " + LongerThan(limit_);
    text_.SetSelectionStart(text_.TextLength());
  } else {
    std::string held = ToHeld(text, crLf_);
    const Position room = std::max<Position>(limit_ - text_.TextLength(), 0);
    // Past the text limit the control takes only part of the text, or none of it.
    if (static_cast<Position>(held.size()) > room) {
      held.resize(static_cast<std::size_t>(room));
      if (lost.empty()) {
        lost = "would pass the text limit of " + std::to_string(limit_) +
               " characters with the appended text";
      }
    }
    crLfCount_ += CrLfCountOf(held);
    text_.AppendText(held);
    if (!held.empty()) controlHoldsText_ = false;
  }
  if (unsaveable_.empty()) unsaveable_ = std::move(lost);
}

void RichEditBuffer::SetTextLimit(Position limit) {
  limit_ = limit;
  ::SendMessageA(control_, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(limit));
}

void RichEditBuffer::SetBackgroundColor(COLORREF color) {
  background_ = color;
  ::SendMessageA(control_, EM_SETBKGNDCOLOR, 0, color);
}

}  // namespace carvemontrix
