#include "tests/support/browser_judge.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/fragment_removal.h"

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

struct Removal {
  std::string text;
  // The fragment began where the text before it may join the text behind it into something
  // else: a tag ("<" + "script>"), a character reference ("&" + "gt"), a character of UTF-8.
  bool behindJoin = false;
};

// Whether the text before a fragment ends in "<", in "&" and letters or digits, or in a byte of
// a character of more than one (which the bytes behind the fragment may end otherwise).
bool JoinsAt(const std::string& before) {
  if (!before.empty() &&
      (before.back() == '<' || static_cast<unsigned char>(before.back()) >= 0x80))
    return true;
  std::size_t at = before.size();
  while (at > 0 &&
         (std::isalnum(static_cast<unsigned char>(before[at - 1])) || before[at - 1] == '#'))
    --at;
  return at > 0 && before[at - 1] == '&';
}

bool FollowsRulesOfItsOwn(const std::vector<Removal>& removals) {
  for (const Removal& removal : removals) {
    std::string folded = removal.text;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t end = folded.find("</script");
    const bool endedByCount =
        end != std::string::npos && folded.find("</script", end + 1) != std::string::npos;
    if (removal.behindJoin || folded.rfind("<noscript", 0) == 0 || endedByCount) return true;
  }
  return false;
}

// Gumbo 0.10 reads SVG and MathML by an older standard (a MathML script stays open past its
// end tag, "</p>" does not leave SVG): a page with them in it is not judged.
bool HoldsForeignContent(std::string page) {
  for (char& c : page) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return page.find("<svg") != std::string::npos || page.find("<math") != std::string::npos;
}

// Notes each removal with what stands before it.
class RemovalNotes final : public FragmentObserver {
 public:
  void TextBegins(CleanedText, EditBuffer&) override {}
  void FragmentRemoved(const Fragment& fragment) override {
    constexpr Position kLongestReference = 40;
    removals.push_back({fragment.Text(), JoinsAt(fragment.Before(kLongestReference))});
  }
  std::vector<Removal> removals;
};

}  // namespace

JudgedRemoval JudgeElementRemoval(EditBuffer& buffer, const std::string& page) {
  buffer.SetText(page);
  RemovalNotes notes;
  FragmentObserver* const observers[] = {&notes};
  RemoveElements(buffer, {.iframes = true, .scripts = true, .noscripts = true}, {observers});
  const std::vector<Removal>& removals = notes.removals;
  JudgedRemoval judged;
  judged.cleaned = buffer.GetText();
  const BrowserView after = ViewAsBrowser(judged.cleaned);
  judged.judged = !HoldsForeignContent(page);
  judged.elementsLeft = judged.judged ? after.iframes + after.scripts + after.noscripts : 0;
  judged.wordsJudged = judged.judged && !FollowsRulesOfItsOwn(removals);
  judged.wordsKept = !judged.wordsJudged || after.words == ViewAsBrowser(page).words;
  return judged;
}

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
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                        : node->v.element.children;
        bool childrenShown = shown;
        if (node->type != GUMBO_NODE_DOCUMENT) {
          Count(node->v.element.tag, view);
          childrenShown =
              shown && node->type != GUMBO_NODE_TEMPLATE && TextIsShown(node->v.element.tag);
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
