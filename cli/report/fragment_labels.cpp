#include "cli/report/fragment_labels.h"

#include <algorithm>
#include <utility>

#include "cli/report/tag_source.h"
#include "engine/fragment_removal.h"

namespace carvemontrix {
namespace {

// Escapes in a row ("%3C%73", "\x3c\x73", "\u003c", "&#60;") that no page's own code writes.
constexpr std::size_t kLongEscapeRun = 20;
// Base64 characters in a row, outside a data: URL.
constexpr std::size_t kLongBase64Run = 400;
// Numbers fromCharCode is handed at once in code that hides its text.
constexpr std::size_t kManyCharCodes = 8;
// The most hosts a fragment's signs name.
constexpr std::size_t kMostHosts = 16;
// The most of an iframe's opening tag looked at.
constexpr std::size_t kLongestTag = 4096;

// The reasons, each a fixed phrase with its weight towards an injection.
struct Reason {
  std::string_view phrase;
  int weight;
};
constexpr Reason kHiddenFrame{"hidden frame", 4};
constexpr Reason kHiddenLink{"hidden link", 4};
constexpr Reason kObfuscated{"obfuscated code", 4};
constexpr Reason kLookalike{"lookalike of a known service", 4};
constexpr Reason kFirstByte{"at the first byte", 4};
constexpr Reason kBeforePage{"before the page", 4};
constexpr Reason kAfterPage{"after the page", 4};
constexpr Reason kForeignHost{"foreign host", 2};
constexpr Reason kWritesElement{"writes a script or frame", 2};
constexpr Reason kLongLineReason{"very long line", 1};
constexpr Reason kKnownService{"well-known service", -3};
constexpr Reason kSitesOwnFile{"the site's own file", -3};
constexpr Reason kSitesOwnHost{"a host the site links to throughout", -3};
constexpr Reason kInlineCode{"inline code", 0};
constexpr Reason kMostPages{"in most pages", 0};
constexpr Reason kOnePage{"in one page only", -1};

constexpr int kInjectedFrom = 3;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '$';
}

bool IsBase64Character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '+' || c == '/';
}

std::string Lowered(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

// Whether `name` is called in `text`: "name(" with blanks allowed, not the end of a longer name.
bool Calls(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos;
       at = text.find(name, at + 1)) {
    if (at > 0 && IsIdentifierCharacter(text[at - 1])) continue;
    std::size_t i = at + name.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '(') return true;
  }
  return false;
}

// fromCharCode handed a list of numbers, as code that hides its text builds it.
bool BuildsTextFromNumbers(std::string_view text) {
  for (std::size_t at = text.find("fromCharCode"); at != std::string_view::npos;
       at = text.find("fromCharCode", at + 1)) {
    std::size_t i = at + 12, numbers = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || text[i] != '(') continue;
    ++i;
    for (;;) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')) ++i;
      const std::size_t from = i;
      while (i < text.size() && (IsHex(text[i]) || text[i] == 'x')) ++i;
      if (i == from || !IsDigit(text[from])) break;
      ++numbers;
      while (i < text.size() && text[i] == ' ') ++i;
      if (i >= text.size() || text[i] != ',') break;
      ++i;
    }
    if (numbers >= kManyCharCodes) return true;
  }
  return false;
}

// The length of the escape ("%3C", "\x3c", "\u003c", "&#60;") at `at` of lower-case `text`, 0
// for none.
std::size_t EscapeAt(std::string_view text, std::size_t at) {
  const auto hexRun = [&](std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
      if (!IsHex(text[i])) return false;
    return true;
  };
  if (text[at] == '%' && hexRun(at + 1, 2)) return 3;
  if (text[at] == '\\' && at + 1 < text.size()) {
    if (text[at + 1] == 'x' && hexRun(at + 2, 2)) return 4;
    if (text[at + 1] == 'u' && hexRun(at + 2, 4)) return 6;
  }
  if (text[at] == '&' && at + 2 < text.size() && text[at + 1] == '#') {
    std::size_t i = at + 2;
    while (i < text.size() && i < at + 8 && IsDigit(text[i])) ++i;
    if (i > at + 2 && i < text.size() && text[i] == ';') return i + 1 - at;
  }
  return 0;
}

bool HasLongEscapeRun(std::string_view lower) {
  std::size_t run = 0;
  for (std::size_t at = 0; at < lower.size();) {
    const std::size_t escape = EscapeAt(lower, at);
    if (escape == 0) {
      run = 0;
      ++at;
      continue;
    }
    if (++run >= kLongEscapeRun) return true;
    at += escape;
  }
  return false;
}

bool HasLongBase64Run(std::string_view text) {
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!IsBase64Character(text[at])) {
      run = 0;
      continue;
    }
    // The picture of a data: URL is Base64 for a reason of its own.
    if (run == 0 && at >= 7 && text.substr(at - 7, 7) == "base64,") {
      while (at + 1 < text.size() && IsBase64Character(text[at + 1])) ++at;
      continue;
    }
    if (++run >= kLongBase64Run) return true;
  }
  return false;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A word cut in two and joined again ("'<scr'+'ipt'", "\"ev\" + \"al\""): code that hides
// what it writes from a glance and a search.
bool SplitsWords(std::string_view text) {
  for (std::size_t plus = text.find('+'); plus != std::string_view::npos;
       plus = text.find('+', plus + 1)) {
    std::size_t before = plus, after = plus + 1;
    while (before > 0 && text[before - 1] == ' ') --before;
    while (after < text.size() && text[after] == ' ') ++after;
    if (before < 2 || after + 1 >= text.size()) continue;
    const char open = text[before - 1], close = text[after];
    if ((open == '\'' || open == '"') && open == close && IsLetter(text[before - 2]) &&
        IsLetter(text[after + 1]))
      return true;
  }
  return false;
}

bool HasLongLine(std::string_view text) {
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    if (end - from >= kLongLine) return true;
    from = end + 1;
  }
  return false;
}

// A width or height of "0" or "1", with or without "px".
bool IsTiny(std::string_view value) {
  if (value.size() >= 2 && value.substr(value.size() - 2) == "px") value.remove_suffix(2);
  return value == "0" || value == "1";
}

// Whether an iframe opening tag (lower case) keeps its frame out of sight.
bool HidesFrame(std::string_view tag) {
  std::size_t end = 0;
  if (IsTiny(AttributeOf(tag, "width", end)) || IsTiny(AttributeOf(tag, "height", end)))
    return true;
  std::string style;
  for (const char c : tag)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') style += c;
  for (const std::string_view hiding :
       {"visibility:hidden", "display:none", "width:0", "height:0", "width:1px", "height:1px"}) {
    const std::size_t at = style.find(hiding);
    // "width:0" is not "width:0.5em" or "width:100px".
    if (at != std::string::npos &&
        (at + hiding.size() >= style.size() || !IsDigit(style[at + hiding.size()])))
      return true;
  }
  for (const std::string_view side : {"left:-", "top:-"}) {
    const std::size_t at = style.find(side);
    if (at == std::string::npos) continue;
    std::size_t digits = at + side.size();
    while (digits < style.size() && IsDigit(style[digits])) ++digits;
    if (digits - at - side.size() >= 3) return true;  // a hundred pixels or more off
  }
  return false;
}

bool HasHiddenFrame(std::string_view lower) {
  for (std::size_t at = lower.find("<iframe"); at != std::string_view::npos;
       at = lower.find("<iframe", at + 1)) {
    std::string_view tag = lower.substr(at, kLongestTag);
    tag = tag.substr(0, tag.find('>'));
    if (HidesFrame(tag)) return true;
  }
  return false;
}

bool WritesElement(std::string_view lower) {
  const std::size_t write = lower.find("document.write");
  if (write != std::string_view::npos) {
    const std::string_view written = lower.substr(write);
    for (const std::string_view opening :
         {"<script", "<iframe", "%3cscript", "%3ciframe", "\\x3cscript", "\\x3ciframe",
          "\\u003cscript", "\\u003ciframe", "<scr'", "<scr\"", "<ifr'", "<ifr\""})
      if (written.find(opening) != std::string_view::npos) return true;
  }
  for (std::size_t at = lower.find("createelement("); at != std::string_view::npos;
       at = lower.find("createelement(", at + 1)) {
    std::size_t i = at + 14;
    while (i < lower.size() && lower[i] == ' ') ++i;
    if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) ++i;
    const std::string_view name = lower.substr(i, 6);
    if (name == "script" || name == "iframe") return true;
  }
  return false;
}

// The host behind a "//" at `at` of `lower` where a URL begins there, empty otherwise.
std::string UrlHostAt(std::string_view lower, std::size_t at, std::size_t slashes) {
  if (at > 0) {
    const char before = lower[at - 1];
    if (before != ':' && before != '"' && before != '\'' && before != '(' && before != '=' &&
        before != ' ')
      return {};
  }
  std::string host = AuthorityHost(lower.substr(at + slashes));
  while (!host.empty() && host.back() == '.') host.pop_back();
  // A name of one label is a word behind a comment's slashes, or a URL's start being built.
  return host.find('.') != std::string::npos ? host : std::string();
}

void AddHost(std::vector<std::string>& hosts, std::string host) {
  if (hosts.size() < kMostHosts && std::find(hosts.begin(), hosts.end(), host) == hosts.end())
    hosts.push_back(std::move(host));
}

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Lower-case `lower` with its escapes of ASCII characters ("%22", "\x2f", "\u003a") read as
// the characters they stand for: a URL written escaped is found as any other.
std::string Unescaped(std::string_view lower) {
  std::string text;
  text.reserve(lower.size());
  for (std::size_t at = 0; at < lower.size();) {
    const std::size_t escape = lower[at] == '&' ? 0 : EscapeAt(lower, at);
    if (escape == 0) {
      text += lower[at++];
      continue;
    }
    const std::size_t digits = escape == 3 ? 1 : 2;  // "%XX": behind one; "\xXX", "\uXXXX": two
    int value = 0;
    for (std::size_t i = at + digits; i < at + escape; ++i) value = value * 16 + HexValue(lower[i]);
    text += value > 0 && value < 0x80 ? Lower(static_cast<char>(value)) : '?';
    at += escape;
  }
  return text;
}

// The URLs of the text: known hosts mark it, others are listed.
void ReadHosts(std::string_view lower, const KnownServices* known, FragmentSigns& signs) {
  for (const std::string_view slashes : {"//", "\\/\\/"}) {
    for (std::size_t at = lower.find(slashes); at != std::string_view::npos;
         at = lower.find(slashes, at + slashes.size())) {
      std::string host = UrlHostAt(lower, at, slashes.size());
      if (host.empty()) continue;
      if (known && known->Matches(host)) {
        signs.namesKnown = true;
      } else {
        AddHost(signs.otherHosts, std::move(host));
      }
    }
  }
  if (!known || signs.namesKnown) return;
  // A service's host written without a scheme, as code that builds its URL writes it
  // ("'google-analytics.com/ga.js'").
  for (std::size_t at = 0; at < lower.size();) {
    if (!IsHostCharacter(lower[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < lower.size() && IsHostCharacter(lower[end])) ++end;
    const std::string_view word = lower.substr(at, end - at);
    if (word.find('.') != std::string_view::npos && known->Matches(word)) {
      signs.namesKnown = true;
      return;
    }
    at = end;
  }
}

}  // namespace

void FragmentPlace::Add(const FragmentPlace& other) {
  firstByte |= other.firstByte;
  beforePage |= other.beforePage;
  afterPage |= other.afterPage;
  hiddenLink |= other.hiddenLink;
}

FragmentSigns SignsOfText(FragmentKind kind, std::string_view text, const KnownServices* known) {
  FragmentSigns signs;
  if (kind == FragmentKind::Http) {
    signs.sourceHost = std::string(text.substr(std::min(text.size(), kHttp.size())));
    signs.hasSource = !signs.sourceHost.empty();
    if (known && known->Matches(signs.sourceHost)) signs.namesKnown = true;
    return signs;
  }
  const std::string lower = Lowered(text);
  const std::string_view source = SourceOf(text);
  signs.hasSource = !source.empty();
  signs.sourceHost = HostOf(source);
  signs.hiddenFrame = HasHiddenFrame(lower);
  signs.obfuscated = Calls(text, "eval") || Calls(text, "atob") || BuildsTextFromNumbers(text) ||
                     HasLongEscapeRun(lower) || HasLongBase64Run(text) || SplitsWords(text);
  signs.writesElement = WritesElement(lower);
  signs.longLine = HasLongLine(text);
  ReadHosts(Unescaped(lower), known, signs);
  return signs;
}

std::string_view FragmentLabelName(FragmentLabel label) {
  switch (label) {
    case FragmentLabel::Injected:
      return "likely injected";
    case FragmentLabel::SitesOwn:
      return "likely the site's own";
    case FragmentLabel::Unsure:
      return "unsure";
  }
  return "";
}

FragmentVerdict JudgeFragment(const FragmentFacts& facts) {
  const FragmentSigns& signs = *facts.signs;
  std::vector<Reason> reasons;
  const auto isSiteHost = [&](const std::string& host) {
    return facts.siteHosts && facts.siteHosts->count(host) != 0;
  };
  const auto lookalike = [&](const std::string& host) {
    return facts.known && facts.known->IsLookalike(host);
  };

  if (signs.hiddenFrame) reasons.push_back(kHiddenFrame);
  if (facts.place.hiddenLink) reasons.push_back(kHiddenLink);
  if (signs.obfuscated) reasons.push_back(kObfuscated);
  if (facts.place.firstByte) {
    reasons.push_back(kFirstByte);
  } else if (facts.place.beforePage) {
    reasons.push_back(kBeforePage);
  } else if (facts.place.afterPage) {
    reasons.push_back(kAfterPage);
  }

  // The hosts it leads to or names: its source's, and those in its text.
  std::vector<const std::string*> hosts;
  if (!signs.sourceHost.empty()) hosts.push_back(&signs.sourceHost);
  for (const std::string& host : signs.otherHosts) hosts.push_back(&host);
  bool anyLookalike = false, anyForeign = false, anySite = false;
  bool sourceKnown =
      !signs.sourceHost.empty() && facts.known && facts.known->Matches(signs.sourceHost);
  for (const std::string* host : hosts) {
    if (facts.known && facts.known->Matches(*host)) continue;
    if (isSiteHost(*host)) {
      anySite = true;
    } else if (lookalike(*host)) {
      anyLookalike = true;
    } else {
      anyForeign = true;
    }
  }
  if (anyLookalike) reasons.push_back(kLookalike);
  if (anyForeign) reasons.push_back(kForeignHost);
  if (signs.writesElement) reasons.push_back(kWritesElement);
  // Minified code has long lines too: one weighs only beside another sign of an injection.
  if (signs.longLine && !reasons.empty()) reasons.push_back(kLongLineReason);
  // What speaks for the site counts only where nothing foreign is named beside it and nothing
  // is hidden in code: a name in a comment is easily written.
  if (!anyLookalike && !anyForeign && !signs.obfuscated) {
    if (sourceKnown || signs.namesKnown) reasons.push_back(kKnownService);
    if (signs.hasSource && signs.sourceHost.empty()) reasons.push_back(kSitesOwnFile);
    if (anySite) reasons.push_back(kSitesOwnHost);
  }
  if (!signs.hasSource && facts.kind != FragmentKind::Http) reasons.push_back(kInlineCode);
  if (facts.runFiles >= 3 && facts.files * 2 >= facts.runFiles) {
    reasons.push_back(kMostPages);
  } else if (facts.runFiles >= 3 && facts.files == 1) {
    reasons.push_back(kOnePage);
  }

  int score = 0;
  for (const Reason& reason : reasons) score += reason.weight;
  FragmentVerdict verdict;
  verdict.label = score >= kInjectedFrom ? FragmentLabel::Injected
                  : score <= 0           ? FragmentLabel::SitesOwn
                                         : FragmentLabel::Unsure;
  // The reasons that pushed the way it went come first; the rest say what else was seen.
  const bool towardsInjection = score > 0;
  std::stable_sort(reasons.begin(), reasons.end(), [&](const Reason& a, const Reason& b) {
    return towardsInjection ? a.weight > b.weight : a.weight < b.weight;
  });
  for (const Reason& reason : reasons) verdict.reasons.push_back(reason.phrase);
  return verdict;
}

}  // namespace carvemontrix
