// What a browser builds from a page, as a WHATWG HTML parser (Gumbo) builds it: the judge that
// the removal passes are held to. Only tests and fuzz targets link it; the programs never do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/edit_buffer.h"

namespace carvemontrix::test {

struct BrowserView {
  std::size_t iframes = 0;
  std::size_t scripts = 0;  // SVG scripts too
  std::size_t noscripts = 0;
  // The page's text as a browser shows it, split at blanks: the text of every element but
  // scripts, iframes, noscripts, styles, templates and the others whose text is never shown.
  std::vector<std::string> words;
};

BrowserView ViewAsBrowser(std::string_view page);

// The element pass over `page` (every kind) in `buffer`, judged by the parser: whether any
// element is left, and whether the page shows the words it showed outside the removed ones.
// The words are not judged where the pass follows rules a browser does not (`wordsJudged`):
// a script that holds a further "<script" is ended by count (its fragment holds more than one
// "</script"); a "<" before a removed element stands before the text behind it, which it may
// open as a tag, as "&" and letters before it may complete a character reference with it and
// the first bytes of a UTF-8 character a character; and a noscript goes whole, as a browser that
// runs scripts hides it, where the parser reads it as a browser without scripts, which lets
// tags inside close it early ("<p>" in an open "<p>"). A page that holds SVG or
// MathML is not judged at all (`judged`): this parser's version reads them by an older standard.
struct JudgedRemoval {
  std::string cleaned;
  bool judged = false;
  std::size_t elementsLeft = 0;
  bool wordsJudged = false;
  bool wordsKept = false;
};
JudgedRemoval JudgeElementRemoval(EditBuffer& buffer, const std::string& page);

}  // namespace carvemontrix::test
