// MarkupScanner: reads a page's text as a browser's HTML tokenizer does, as far as it takes to
// tell where each iframe, script or noscript element begins and where a browser ends it.
//
// It knows tags and their quoted attribute values, comments, doctypes and the other markup that
// is no tag, the text of script, style, textarea, title and the other elements whose content is
// not markup (a script's escaped "<!--" stretches included), and inline SVG and MathML, whose
// elements may close themselves. A noscript's content is read as markup, as a browser without
// scripts reads it, so that what stands inside one is found as well. The scanner reads the
// buffer a stretch at a time and only forward, and is told where the text changed behind it.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cleaning.h"
#include "engine/text/edit_buffer.h"

namespace carvemontrix {

// The kinds of element a scan looks for.
struct ElementKinds {
  bool iframes = false;
  bool scripts = false;
  bool noscripts = false;
};

struct ElementSpan {
  FragmentKind kind = FragmentKind::Script;
  Position start = 0;  // the "<" of its start tag
  Position end = 0;    // just behind the ">" of the end tag that ends it, or the text's end
  // A script whose text holds a further "<script" (letters in any case).
  bool holdsScriptOpening = false;
};

// An element found, and the elements of the kinds looked for that stand in it, in order: a
// noscript's content is markup, and may hold iframes, scripts and noscripts of its own. They are
// listed only when asked for: a keeper may keep an element for what it holds.
struct FoundElement {
  ElementSpan span;
  std::vector<ElementSpan> inner;
};

// The buffer's text a stretch at a time, as ReadText gives it.
class TextCursor {
 public:
  explicit TextCursor(EditBuffer& buffer) : buffer_(buffer) { TextChanged(); }

  Position length() const { return length_; }
  // The character at `at`, or -1 outside the text.
  int At(Position at) {
    if (at < viewStart_ || at >= viewEnd_) {
      if (at < 0 || at >= length_ || !Load(at)) return -1;
    }
    return static_cast<unsigned char>(view_[static_cast<std::size_t>(at - viewStart_)]);
  }
  // The characters from `at` on that are read already (at least one, inside the text).
  std::string_view Rest(Position at) {
    if (At(at) < 0) return {};
    return view_.substr(static_cast<std::size_t>(at - viewStart_));
  }
  // The first position from `from` on that holds `c`, or length().
  Position Find(Position from, char c) {
    if (from >= viewStart_ && from < viewEnd_) {
      const std::size_t offset = static_cast<std::size_t>(from - viewStart_);
      if (const void* found = std::memchr(view_.data() + offset, c, view_.size() - offset))
        return viewStart_ + (static_cast<const char*>(found) - view_.data());
      from = viewEnd_;
    }
    return FindFurther(from, c);
  }
  // The first position from `from` on that holds `a` or `b`, or length().
  Position FindEither(Position from, char a, char b);
  // Whether the text at `at` is `word`, letters in any case (`word` in lower case).
  bool HoldsWordAt(Position at, std::string_view word);
  // The text was edited: what was read is forgotten.
  void TextChanged();

 private:
  // Find, from a place outside what is read.
  Position FindFurther(Position from, char c);
  // Reads on from `at`; false when the buffer gives nothing there.
  bool Load(Position at);

  EditBuffer& buffer_;
  Position length_ = 0;
  std::string scratch_;
  std::string_view view_;
  Position viewStart_ = 0;
  Position viewEnd_ = 0;
};

class MarkupScanner {
 public:
  // `collectInner`: each element found says what it holds (FoundElement::inner).
  MarkupScanner(EditBuffer& buffer, ElementKinds kinds, bool collectInner)
      : text_(buffer), kinds_(kinds), collectInner_(collectInner) {}

  // The next element of the kinds from where the scan stands, or none.
  std::optional<FoundElement> NextElement();
  // The last element found was deleted: the scan goes on where it began, and a "<" just before
  // it now stands before the text that followed it.
  void Deleted(const ElementSpan& element);
  // The scan goes on at `position`, behind a fragment that stays.
  void SkipTo(Position position);
  // Reading from `from` (just behind a script) on: where the first markup stands that is
  // neither a script element nor a script end tag with no script open (text is no markup), or
  // the text's end; the positions of those stray end tags whose text is exactly "</script>"
  // (letters in any case) go to `strayClosings`.
  Position ScriptsAndTextUntil(Position from, std::vector<Position>& strayClosings);

 private:
  TextCursor text_;
  ElementKinds kinds_;
  bool collectInner_;
  Position at_ = 0;
  int foreignDepth_ = 0;    // SVG and MathML elements open around the scan
  int depthAtElement_ = 0;  // the same at the last element found
};

}  // namespace carvemontrix
