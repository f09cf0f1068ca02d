// The tokenizer states that decide where an element ends, after the HTML standard's tokenizer:
// data, tag open, tag name and attributes (a value in quotes may hold ">"), the comment states
// ("<!-->", "-->", "--!>"), bogus comments ("<!x", "<?x", "</1"), the raw text states of the
// elements whose content is no markup, and the script data states with their escaped and double
// escaped stretches ("<script><!--<script></script>--></script>" is one script). What the tree
// builder adds is kept to the parts that change how later text is read: which start tags switch
// the tokenizer to raw text, and SVG and MathML, where no start tag does and a tag may close
// itself, until an HTML tag breaks out.
#include "engine/markup_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace carvemontrix {
namespace {

enum class TagName {
  Other,
  Script,
  Iframe,
  Noscript,
  Style,
  Xmp,
  Noembed,
  Noframes,
  Textarea,
  Title,
  Plaintext,
  Svg,
  Math,
};

// The longest name the scanner tells apart; a longer one is some other tag.
constexpr std::size_t kLongestName = 10;

struct NamedTag {
  std::string_view name;
  TagName tag;
};

// The start tags that leave SVG and MathML for HTML ("<font>" only with some attributes, which
// is left out: it stays foreign); "</p>" and "</br>" do too.
constexpr std::array<std::string_view, 44> kBreakoutNames = {
    "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
    "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
    "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
    "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
    "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var",
};

constexpr std::array<NamedTag, 12> kNamedTags = {{
    {"script", TagName::Script},
    {"iframe", TagName::Iframe},
    {"noscript", TagName::Noscript},
    {"style", TagName::Style},
    {"xmp", TagName::Xmp},
    {"noembed", TagName::Noembed},
    {"noframes", TagName::Noframes},
    {"textarea", TagName::Textarea},
    {"title", TagName::Title},
    {"plaintext", TagName::Plaintext},
    {"svg", TagName::Svg},
    {"math", TagName::Math},
}};

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// What may follow a tag name: a blank, "/" or ">"; by table, since every name is read.
constexpr std::array<bool, 256> kEndsTagName = [] {
  std::array<bool, 256> ends{};
  for (const char c : {' ', '\t', '\n', '\f', '\r', '/', '>'})
    ends[static_cast<unsigned char>(c)] = true;
  return ends;
}();
bool EndsTagName(int c) { return c >= 0 && kEndsTagName[static_cast<std::size_t>(c)]; }

// The first byte from `p` on before `end` that ends a tag's name, or `end`. Most names are short
// and end within the first block; a name that runs on for a whole text, as a hostile page's may,
// is passed 16 bytes at a time.
const char* TagNameEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i ends = _mm_setzero_si128();
    for (const char c : {' ', '\t', '\n', '\f', '\r', '/', '>'})
      ends = _mm_or_si128(ends, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends)); mask != 0)
      return p + __builtin_ctz(mask);
  }
#endif
  while (p < end && !kEndsTagName[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// A tag by its name in lower case. A page has a tag every few dozen bytes, most of them short
// and none of these: the length picks the few names to compare.
TagName TagNamed(std::string_view name) {
  if (name.size() < 3 || name.size() > 9) return TagName::Other;
  for (const NamedTag& named : kNamedTags)
    if (named.name.size() == name.size() && named.name == name) return named.tag;
  return TagName::Other;
}

bool BreaksOutOfForeignContent(std::string_view name) {
  return std::find(kBreakoutNames.begin(), kBreakoutNames.end(), name) != kBreakoutNames.end();
}

std::string_view NameOf(TagName tag) {
  for (const NamedTag& named : kNamedTags)
    if (named.tag == tag) return named.name;
  return {};
}

// The kind of element a tag opens, when the scan looks for it.
std::optional<FragmentKind> WantedKind(TagName tag, const ElementKinds& kinds) {
  if (tag == TagName::Iframe && kinds.iframes) return FragmentKind::Iframe;
  if (tag == TagName::Script && kinds.scripts) return FragmentKind::Script;
  if (tag == TagName::Noscript && kinds.noscripts) return FragmentKind::Noscript;
  return std::nullopt;
}

struct Token {
  enum Type { StartTag, EndTag, Markup, End };
  Type type = End;
  TagName name = TagName::Other;
  // The tag's name in lower case, when it is no longer than the longest the scanner tells apart.
  std::array<char, kLongestName> nameText{};
  std::size_t nameLength = 0;
  Position start = 0;
  Position end = 0;  // just behind the token; the text's end for a tag the text ends inside
  // A start tag whose content is no markup: just behind the end tag that ends that content.
  Position contentEnd = 0;
  bool selfClosing = false;
  bool holdsScriptOpening = false;  // a script's content holds a further "<script"
};

// The tokenizer's attribute states, from behind a tag's name to the ">" that ends the tag.
enum class AttributeState { BeforeName, Name, AfterName, BeforeValue, Unquoted, AfterSlash };
enum class AttributesRead {
  Ended,  // behind the ">"
  Open,   // the characters ran out first
  Quote,  // at the quote a value begins with; the value's text is no markup
};

// Reads attributes from `p` on, up to `end`, in `state`; `p` is left where the result says.
AttributesRead ReadAttributes(const char*& p, const char* end, AttributeState& state,
                              bool& selfClosing) {
  for (; p < end; ++p) {
    const char c = *p;
    const bool blank = IsBlank(static_cast<unsigned char>(c));
    switch (state) {
      case AttributeState::AfterSlash:
        if (c == '>') {
          selfClosing = true;
          ++p;
          return AttributesRead::Ended;
        }
        state = AttributeState::BeforeName;
        [[fallthrough]];
      case AttributeState::BeforeName:
        if (blank) continue;
        if (c == '>') {
          ++p;
          return AttributesRead::Ended;
        }
        state = c == '/' ? AttributeState::AfterSlash : AttributeState::Name;  // may be "="
        continue;
      case AttributeState::Name:
      case AttributeState::AfterName:
        if (blank) {
          state = AttributeState::AfterName;
        } else if (c == '/') {
          state = AttributeState::AfterSlash;
        } else if (c == '>') {
          ++p;
          return AttributesRead::Ended;
        } else {
          state = c == '=' ? AttributeState::BeforeValue : AttributeState::Name;
        }
        continue;
      case AttributeState::BeforeValue:
        if (blank) continue;
        if (c == '>') {
          ++p;
          return AttributesRead::Ended;
        }
        if (c == '"' || c == '\'') return AttributesRead::Quote;
        state = AttributeState::Unquoted;
        continue;
      case AttributeState::Unquoted:
        if (blank) state = AttributeState::BeforeName;
        if (c == '>') {
          ++p;
          return AttributesRead::Ended;
        }
        continue;
    }
  }
  return AttributesRead::Open;
}

constexpr std::size_t kPageAhead = 4096;

// Behind the ordinary tag whose name begins at `name`, when it ends before `end` (a quoted value
// read to its end too): a tag whose name is none the scanner tells apart. Null otherwise, and
// for anything else.
const char* OrdinaryTagEnd(const char* name, const char* end) {
  // Most tags of a page are "<p>", "</td>" and the like: a name of one or two characters, none
  // the scanner tells apart, and no attributes.
  if (end - name >= 3) {
    if (name[1] == '>') return name + 2;
    if (name[2] == '>' && !kEndsTagName[static_cast<unsigned char>(name[1])]) return name + 3;
  }
  const char* p = TagNameEnd(name, end);
  if (p >= end) return nullptr;
  const std::size_t length = static_cast<std::size_t>(p - name);
  if (length >= 3 && length <= 9) {
    std::array<char, 9> lower{};
    for (std::size_t i = 0; i < length; ++i) lower[i] = Lower(static_cast<unsigned char>(name[i]));
    if (TagNamed({lower.data(), length}) != TagName::Other) return nullptr;
  }
  AttributeState state = AttributeState::BeforeName;
  bool selfClosing = false;
  for (;;) {
    switch (ReadAttributes(p, end, state, selfClosing)) {
      case AttributesRead::Ended:
        return p;
      case AttributesRead::Open:
        return nullptr;
      case AttributesRead::Quote: {
        const void* close = std::memchr(p + 1, *p, static_cast<std::size_t>(end - p - 1));
        if (!close) return nullptr;
        p = static_cast<const char*>(close) + 1;
        state = AttributeState::BeforeName;
        break;
      }
    }
  }
}

// The first "<" from `p` on before `end`, or null. A page has a tag every few dozen bytes: a
// library call for each costs more than the search, so the first blocks are compared in line.
const char* FindOpening(const char* p, const char* end) {
#if defined(__SSE2__)
  constexpr std::size_t kInLineBlocks = 4;
  const __m128i opening = _mm_set1_epi8('<');
  for (std::size_t block = 0; block < kInLineBlocks && end - p >= 16; ++block, p += 16) {
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), opening)));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
#endif
  return static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
}

class Tokenizer {
 public:
  // `everyTag`: Next returns every tag, not only those that change how later text is read.
  Tokenizer(TextCursor& text, Position at, int foreignDepth, bool everyTag = false)
      : text_(text), at_(at), foreignDepth_(foreignDepth), passOrdinaryTags_(!everyTag) {}

  Position at() const { return at_; }
  int foreignDepth() const { return foreignDepth_; }

  // The next tag or other markup from the scan position on; text between them is passed over.
  // A start tag whose content is no markup is returned with that content passed over too.
  Token Next();

 private:
  bool InForeignContent() const { return foreignDepth_ > 0; }
  // Whether the tag leaves SVG and MathML for HTML.
  static bool BreaksOut(const Token& token);
  Token Tag(Position start, Position nameAt, Token::Type type);
  Position ReadTagName(Position at, Token& token);
  void PassOrdinaryTags();
  // Just behind the ">" that ends the attributes from `from` on, or -1 when the text ends first.
  Position AttributesEnd(Position from, bool& selfClosing);
  Position CommentEnd(Position from);
  Position BogusCommentEnd(Position from);
  // Just behind the end tag named `name` that ends raw text from `from` on, or the text's end.
  Position RawTextEnd(Position from, std::string_view name);
  Position ScriptDataEnd(Position from, bool& holdsScriptOpening);
  // Whether an end tag "</name", then a blank, "/" or ">", stands at `at`.
  bool EndTagAt(Position at, std::string_view name);
  // Behind the end tag whose name ends at `afterName`, or the text's end.
  Position EndTagEnd(Position afterName);
  void Enter(Token& token);

  TextCursor& text_;
  Position at_;
  int foreignDepth_;
  bool passOrdinaryTags_;
};

// The name of the tag whose name begins at `at`, in lower case (empty when it is longer than
// any the scanner tells apart), and where it ends.
Position Tokenizer::ReadTagName(Position at, Token& token) {
  bool tooLong = false;
  for (std::string_view rest = text_.Rest(at); !rest.empty(); rest = text_.Rest(at)) {
    const auto i =
        static_cast<std::size_t>(TagNameEnd(rest.data(), rest.data() + rest.size()) - rest.data());
    for (std::size_t k = 0; k < i && !tooLong; ++k) {
      if (token.nameLength == token.nameText.size())
        tooLong = true;
      else
        token.nameText[token.nameLength++] = Lower(static_cast<unsigned char>(rest[k]));
    }
    at += static_cast<Position>(i);
    if (i < rest.size()) break;
  }
  if (tooLong) token.nameLength = 0;
  token.name = TagNamed({token.nameText.data(), token.nameLength});
  return at;
}

// Tags that change nothing of how the text after them is read, most tags of a page, are passed
// over without being made tokens: outside SVG and MathML, one whose name is none of those the
// scanner tells apart. It stops at any other markup.
void Tokenizer::PassOrdinaryTags() {
  const Position length = text_.length();
  while (at_ < length) {
    // Within what is read, in one tight loop.
    const std::string_view rest = text_.Rest(at_);
    if (rest.empty()) return;
    const char* p = rest.data();
    const char* const end = p + rest.size();
    while (p < end) {
      // The processor fetches ahead only within a page, and a mapped file comes a page at a
      // time: the next one is asked for before the scan gets there.
      // (Counted in an integer: the place may lie outside the text; a prefetch never faults.)
      __builtin_prefetch(
          reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + kPageAhead));
      const char* open = FindOpening(p, end);
      if (!open) {
        p = end;
        break;
      }
      const char* name = open + 1 < end && open[1] == '/' ? open + 2 : open + 1;
      const char* tagEnd = name < end && IsLetter(static_cast<unsigned char>(*name))
                               ? OrdinaryTagEnd(name, end)
                               : nullptr;
      if (!tagEnd) {
        p = open;
        break;
      }
      p = tagEnd;
    }
    at_ += p - rest.data();
    if (p == end) continue;
    // The markup there, read across stretches: an ordinary tag is passed over, anything else
    // is left to Next.
    const Position nameAt = text_.At(at_ + 1) == '/' ? at_ + 2 : at_ + 1;
    if (!IsLetter(text_.At(nameAt))) return;
    Token tag;
    const Position afterName = ReadTagName(nameAt, tag);
    if (tag.name != TagName::Other) return;
    bool selfClosing = false;
    const Position tagEnd =
        text_.At(afterName) == '>' ? afterName + 1 : AttributesEnd(afterName, selfClosing);
    if (tagEnd < 0) return;
    at_ = tagEnd;
  }
}

Token Tokenizer::Next() {
  const Position length = text_.length();
  if (passOrdinaryTags_ && !InForeignContent()) PassOrdinaryTags();
  while (at_ < length) {
    const Position open = text_.Find(at_, '<');
    if (open >= length) break;
    const int next = text_.At(open + 1);
    if (IsLetter(next)) return Tag(open, open + 1, Token::StartTag);
    Token markup{Token::Markup};
    markup.start = open;
    if (next == '/') {
      const int after = text_.At(open + 2);
      if (IsLetter(after)) return Tag(open, open + 2, Token::EndTag);
      if (after == '>') {  // "</>" is dropped
        at_ = open + 3;
        continue;
      }
      if (after < 0) break;
      markup.end = BogusCommentEnd(open + 2);
    } else if (next == '!') {
      if (text_.At(open + 2) == '-' && text_.At(open + 3) == '-') {
        markup.end = CommentEnd(open + 4);
      } else if (InForeignContent() && text_.HoldsWordAt(open + 2, "[cdata[")) {
        markup.end = length;
        for (Position at = open + 9; (at = text_.Find(at, ']')) < length; ++at) {
          if (text_.At(at + 1) == ']' && text_.At(at + 2) == '>') {
            markup.end = at + 3;
            break;
          }
        }
      } else {
        markup.end = BogusCommentEnd(open + 2);
      }
    } else if (next == '?') {
      markup.end = BogusCommentEnd(open + 1);
    } else {
      at_ = open + 1;  // a "<" of the text
      continue;
    }
    at_ = markup.end;
    return markup;
  }
  at_ = length;
  return {};
}

Token Tokenizer::Tag(Position start, Position nameAt, Token::Type type) {
  Token token{type};
  token.start = start;
  const Position at = ReadTagName(nameAt, token);
  // Most tags have no attributes.
  const Position end = text_.At(at) == '>' ? at + 1 : AttributesEnd(at, token.selfClosing);
  token.end = end < 0 ? text_.length() : end;
  token.contentEnd = token.end;
  at_ = token.end;
  if (end >= 0) Enter(token);
  return token;
}

// What a tag does to the way the text after it is read.
void Tokenizer::Enter(Token& token) {
  if (token.type == Token::EndTag) {
    if (InForeignContent() && (token.name == TagName::Svg || token.name == TagName::Math))
      --foreignDepth_;
    else if (InForeignContent() && BreaksOut(token))
      foreignDepth_ = 0;  // "</p>", "</br>" and the like close the foreign elements
    return;
  }
  if (InForeignContent()) {
    if (BreaksOut(token)) {
      foreignDepth_ = 0;
    } else {
      if ((token.name == TagName::Svg || token.name == TagName::Math) && !token.selfClosing)
        ++foreignDepth_;
      return;
    }
  }
  switch (token.name) {
    case TagName::Script:
      token.contentEnd = ScriptDataEnd(token.end, token.holdsScriptOpening);
      break;
    case TagName::Iframe:
    case TagName::Style:
    case TagName::Xmp:
    case TagName::Noembed:
    case TagName::Noframes:
    case TagName::Textarea:
    case TagName::Title:
      token.contentEnd = RawTextEnd(token.end, NameOf(token.name));
      break;
    case TagName::Plaintext:
      token.contentEnd = text_.length();
      break;
    case TagName::Svg:
    case TagName::Math:
      if (!token.selfClosing) foreignDepth_ = 1;
      return;
    default:
      return;
  }
  at_ = token.contentEnd;
}

Position Tokenizer::AttributesEnd(Position from, bool& selfClosing) {
  AttributeState state = AttributeState::BeforeName;
  selfClosing = false;
  for (Position at = from;;) {
    const std::string_view rest = text_.Rest(at);
    if (rest.empty()) return -1;
    const char* p = rest.data();
    switch (ReadAttributes(p, rest.data() + rest.size(), state, selfClosing)) {
      case AttributesRead::Ended:
        return at + (p - rest.data());
      case AttributesRead::Open:
        at += static_cast<Position>(rest.size());
        break;
      case AttributesRead::Quote: {
        const Position close = text_.Find(at + (p - rest.data()) + 1, *p);
        if (close >= text_.length()) return -1;
        at = close + 1;
        state = AttributeState::BeforeName;
        break;
      }
    }
  }
}

Position Tokenizer::CommentEnd(Position from) {
  const Position length = text_.length();
  if (text_.At(from) == '>') return from + 1;                               // "<!-->"
  if (text_.At(from) == '-' && text_.At(from + 1) == '>') return from + 2;  // "<!--->"
  for (Position at = from; (at = text_.Find(at, '-')) < length; ++at) {
    if (text_.At(at + 1) != '-') continue;
    const int after = text_.At(at + 2);
    if (after == '>') return at + 3;
    if (after == '!' && text_.At(at + 3) == '>') return at + 4;
  }
  return length;
}

Position Tokenizer::BogusCommentEnd(Position from) {
  const Position close = text_.Find(from, '>');
  return close < text_.length() ? close + 1 : close;
}

bool Tokenizer::BreaksOut(const Token& token) {
  return BreaksOutOfForeignContent({token.nameText.data(), token.nameLength});
}

bool Tokenizer::EndTagAt(Position at, std::string_view name) {
  return text_.At(at) == '<' && text_.At(at + 1) == '/' && text_.HoldsWordAt(at + 2, name) &&
         EndsTagName(text_.At(at + 2 + static_cast<Position>(name.size())));
}

Position Tokenizer::EndTagEnd(Position afterName) {
  bool selfClosing = false;
  const Position end = AttributesEnd(afterName, selfClosing);
  return end < 0 ? text_.length() : end;
}

Position Tokenizer::RawTextEnd(Position from, std::string_view name) {
  const Position length = text_.length();
  for (Position at = from; (at = text_.Find(at, '<')) < length; ++at)
    if (EndTagAt(at, name)) return EndTagEnd(at + 2 + static_cast<Position>(name.size()));
  return length;
}

Position Tokenizer::ScriptDataEnd(Position from, bool& holdsScriptOpening) {
  constexpr std::string_view kScript = "script";
  constexpr Position kBehindName = 8;  // "</script" or "<script" and the character after it
  enum class State { Data, Escaped, EscapedDashDash, DoubleEscaped };
  const Position length = text_.length();
  State state = State::Data;
  Position at = from;
  holdsScriptOpening = false;
  const auto opensScript = [&](Position lt) { return text_.HoldsWordAt(lt + 1, kScript); };
  while (at < length) {
    switch (state) {
      case State::Data:
        at = text_.Find(at, '<');
        if (at >= length) return length;
        if (EndTagAt(at, kScript)) return EndTagEnd(at + kBehindName);
        if (opensScript(at)) holdsScriptOpening = true;
        if (text_.At(at + 1) == '!' && text_.At(at + 2) == '-' && text_.At(at + 3) == '-') {
          state = State::EscapedDashDash;
          at += 4;
        } else {
          ++at;
        }
        break;
      case State::EscapedDashDash: {
        const int c = text_.At(at);
        if (c == '-') {
          ++at;
        } else if (c == '>') {
          state = State::Data;
          ++at;
        } else {
          state = State::Escaped;
          if (c != '<') ++at;
        }
        break;
      }
      case State::Escaped:
        at = text_.FindEither(at, '-', '<');
        if (at >= length) return length;
        if (text_.At(at) == '-') {
          if (text_.At(at + 1) == '-') {
            state = State::EscapedDashDash;
            ++at;
          }
          ++at;
          break;
        }
        if (EndTagAt(at, kScript)) return EndTagEnd(at + kBehindName);
        if (opensScript(at)) {
          holdsScriptOpening = true;
          if (EndsTagName(text_.At(at + 7))) {
            state = State::DoubleEscaped;
            at += kBehindName;
            break;
          }
        }
        ++at;
        break;
      case State::DoubleEscaped:
        at = text_.FindEither(at, '-', '<');
        if (at >= length) return length;
        if (text_.At(at) == '-') {
          if (text_.At(at + 1) != '-') {
            ++at;
            break;
          }
          for (at += 2; text_.At(at) == '-'; ++at) {
          }
          if (text_.At(at) == '>') {
            state = State::Data;
            ++at;
          }
          break;
        }
        if (opensScript(at)) holdsScriptOpening = true;
        if (EndTagAt(at, kScript)) {
          state = State::Escaped;
          at += kBehindName + 1;
        } else {
          ++at;
        }
        break;
    }
  }
  return length;
}

// Where the element opened by a start tag named `name`, whose content is markup, ends: behind
// the end tag that matches it, or before the tag that closes the SVG or MathML it stands in, or
// at the text's end. The elements of `kinds` met on the way go to `inner`, when it is given.
Position MarkupContentEnd(Tokenizer& tokens, TagName name, int depthBefore,
                          const ElementKinds& kinds, std::vector<ElementSpan>* inner,
                          Position length) {
  std::vector<std::size_t> openInner;  // noscripts in it not ended yet
  for (int open = 1;;) {
    const int depth = tokens.foreignDepth();
    const Token token = tokens.Next();
    if (token.type == Token::End) break;
    // An end tag of the SVG or MathML around it, or an HTML tag that breaks out of them,
    // closes a foreign element.
    if (tokens.foreignDepth() < depthBefore) return token.start;
    const bool opens = token.type == Token::StartTag && !(depth > 0 && token.selfClosing);
    if (const std::optional<FragmentKind> kind = WantedKind(token.name, kinds);
        inner && kind && token.type == Token::StartTag) {
      inner->push_back({*kind, token.start, token.contentEnd, token.holdsScriptOpening});
      if (opens && *kind == FragmentKind::Noscript) openInner.push_back(inner->size() - 1);
    }
    if (token.type == Token::EndTag && token.name == TagName::Noscript && !openInner.empty()) {
      (*inner)[openInner.back()].end = token.end;
      openInner.pop_back();
    }
    if (token.name != name) continue;
    if (opens)
      ++open;
    else if (token.type == Token::EndTag && --open == 0)
      return token.end;
  }
  for (const std::size_t index : openInner) (*inner)[index].end = length;
  return length;
}

}  // namespace

void TextCursor::TextChanged() {
  length_ = buffer_.TextLength();
  view_ = {};
  viewStart_ = viewEnd_ = 0;
}

bool TextCursor::Load(Position at) {
  view_ = buffer_.ReadText(at, scratch_);
  viewStart_ = at;
  viewEnd_ = at + static_cast<Position>(view_.size());
  return !view_.empty();
}

Position TextCursor::FindFurther(Position from, char c) {
  for (Position at = std::max<Position>(from, 0); at < length_;) {
    if (At(at) < 0) break;
    const std::size_t offset = static_cast<std::size_t>(at - viewStart_);
    const void* found = std::memchr(view_.data() + offset, c, view_.size() - offset);
    if (found) return viewStart_ + (static_cast<const char*>(found) - view_.data());
    at = viewEnd_;
  }
  return length_;
}

Position TextCursor::FindEither(Position from, char a, char b) {
  for (Position at = std::max<Position>(from, 0); at < length_;) {
    if (At(at) < 0) break;
    const auto first = view_.begin() + (at - viewStart_);
    const auto found =
        std::find_if(first, view_.end(), [a, b](char c) { return c == a || c == b; });
    if (found != view_.end()) return viewStart_ + (found - view_.begin());
    at = viewEnd_;
  }
  return length_;
}

bool TextCursor::HoldsWordAt(Position at, std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Lower(At(at + static_cast<Position>(i))) != word[i]) return false;
  return true;
}

std::optional<FoundElement> MarkupScanner::NextElement() {
  Tokenizer tokens(text_, at_, foreignDepth_);
  for (;;) {
    const int depthBefore = tokens.foreignDepth();
    const Token token = tokens.Next();
    if (token.type == Token::End) break;
    if (token.type != Token::StartTag) continue;
    const std::optional<FragmentKind> kind = WantedKind(token.name, kinds_);
    if (!kind) continue;
    FoundElement found{{*kind, token.start, token.contentEnd, token.holdsScriptOpening}, {}};
    // An element whose content is markup (a noscript, or any of them inside SVG or MathML)
    // ends with the end tag that matches it.
    const bool contentIsMarkup = token.contentEnd == token.end && token.end < text_.length();
    if (contentIsMarkup && !(depthBefore > 0 && token.selfClosing))
      found.span.end = MarkupContentEnd(tokens, token.name, depthBefore, kinds_,
                                        collectInner_ ? &found.inner : nullptr, text_.length());
    depthAtElement_ = depthBefore;
    at_ = found.span.end;
    foreignDepth_ = depthBefore;
    return found;
  }
  at_ = tokens.at();
  foreignDepth_ = tokens.foreignDepth();
  return std::nullopt;
}

void MarkupScanner::Deleted(const ElementSpan& element) {
  text_.TextChanged();
  at_ = element.start > 0 && text_.At(element.start - 1) == '<' ? element.start - 1 : element.start;
  foreignDepth_ = depthAtElement_;
}

void MarkupScanner::SkipTo(Position position) {
  at_ = position;
  foreignDepth_ = depthAtElement_;
}

Position MarkupScanner::ScriptsAndTextUntil(Position from, std::vector<Position>& strayClosings) {
  constexpr std::string_view kScriptClosingText = "</script>";
  Tokenizer tokens(text_, from, 0, true);
  for (;;) {
    const Token token = tokens.Next();
    if (token.type == Token::End) return text_.length();
    if (token.name != TagName::Script || token.type == Token::Markup) return token.start;
    if (token.type == Token::EndTag &&
        token.end - token.start == static_cast<Position>(kScriptClosingText.size()))
      strayClosings.push_back(token.start);
  }
}

}  // namespace carvemontrix
