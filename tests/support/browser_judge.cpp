#include "tests/support/browser_judge.h"

#include <gumbo.h>

#include <utility>

namespace carvemontrix::test {
namespace {

bool TextIsShown(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
      return false;
    default:
      return true;
  }
}

void Count(GumboTag tag, BrowserView& view) {
  if (tag == GUMBO_TAG_IFRAME) ++view.iframes;
  if (tag == GUMBO_TAG_SCRIPT) ++view.scripts;
  if (tag == GUMBO_TAG_NOSCRIPT) ++view.noscripts;
}

void AddWords(std::string_view text, BrowserView& view, bool& inWord) {
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    if (blank) {
      inWord = false;
    } else {
      if (!inWord) view.words.emplace_back();
      view.words.back() += c;
      inWord = true;
    }
  }
}

}  // namespace

BrowserView ViewAsBrowser(std::string_view page) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  BrowserView view;
  bool inWord = false;
  // Depth first, in the document's order, without recursion: a hostile page nests deeply.
  std::vector<std::pair<const GumboNode*, bool>> stack{{output->document, true}};
  while (!stack.empty()) {
    const auto [node, shown] = stack.back();
    stack.pop_back();
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        if (shown) AddWords(node->v.text.text, view, inWord);
        break;
      case GUMBO_NODE_DOCUMENT:
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT
                                          ? node->v.document.children
                                          : node->v.element.children;
        bool childrenShown = shown;
        if (node->type != GUMBO_NODE_DOCUMENT) {
          Count(node->v.element.tag, view);
          childrenShown = shown && node->type != GUMBO_NODE_TEMPLATE &&
                          TextIsShown(node->v.element.tag);
        }
        for (unsigned i = children.length; i > 0; --i)
          stack.emplace_back(static_cast<const GumboNode*>(children.data[i - 1]), childrenShown);
        break;
      }
      default:
        break;
    }
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return view;
}

}  // namespace carvemontrix::test
