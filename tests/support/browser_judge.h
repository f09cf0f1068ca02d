// What a browser builds from a page, as a WHATWG HTML parser (Gumbo) builds it: the judge that
// the removal passes are held to. Only tests and fuzz targets link it; the programs never do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace carvemontrix::test
