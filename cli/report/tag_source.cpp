/*
 * Finds the src or href in a fragment's tag and the host a URL leads to, by scanning the text
 * rather than parsing HTML. AttributeOf does the tag work for SourceOf and ShownLength,
 * AuthorityHost the host work for HostOf and LinkEntryText. Attribute values are views into the
 * fragment, which has to outlive them; hosts are new lower-case strings.
 */
#include "cli/report/tag_source.h"

#include <algorithm>

#include "engine/fragment_removal.h"
#include "engine/text/text_search.h"

namespace carvemontrix {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

std::string HostAtStart(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && IsHostCharacter(text[end])) ++end;
  std::string host(text.substr(0, end));
  std::transform(host.begin(), host.end(), host.begin(), Lower);
  return host;
}

std::string AuthorityHost(std::string_view rest) {
  constexpr std::string_view kAuthorityEnds = "/?#\"'\\ \t\r\n\f<>(),;`{}|[]";
  // A browser passes over more slashes, either way, before the authority: "http:///evil.example".
  const std::size_t start = std::min(rest.find_first_not_of("/\\"), rest.size());
  // When rest is nothing but slashes, start equals its size and the host comes out empty.
  std::string_view authority = rest.substr(start, kLongestHost);
  authority = authority.substr(0, authority.find_first_of(kAuthorityEnds));
  const std::size_t user = authority.rfind('@');
  if (user != std::string_view::npos) authority.remove_prefix(user + 1);
  authority = authority.substr(0, authority.find(':'));
  std::string host(authority);
  std::transform(host.begin(), host.end(), host.begin(), Lower);
  return host;
}

std::string LinkEntryText(std::string_view following) {
  return std::string(kHttp) + AuthorityHost(following);
}

std::string HostOf(std::string_view url) {
  for (const std::string_view scheme : {"http://", "https://", "//"}) {
    // The size is checked first because the comparison gets bare pointers and cannot see where url
    // ends.
    if (url.size() >= scheme.size() && EqualIgnoringCase(url.data(), scheme.data(), scheme.size()))
      return AuthorityHost(url.substr(scheme.size()));
  }
  return {};
}

std::string_view AttributeOf(std::string_view fragment, std::string_view name, std::size_t& end) {
  // Stays 0 when the attribute is not found, which tells that case from src="", whose value is
  // empty too.
  end = 0;
  const std::string_view tag = fragment.substr(0, fragment.find('>'));
  for (std::size_t at = 1; at + name.size() <= tag.size(); ++at) {
    // An attribute name stands behind a blank: "data-src" is not "src".
    if (!IsBlank(tag[at - 1]) || !EqualIgnoringCase(tag.data() + at, name.data(), name.size()))
      continue;
    std::size_t i = at + name.size();
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
    // Passes over a longer name, such as srcset when src is sought.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      const char quote = tag[i++];
      const std::size_t close = tag.find(quote, i);
      // For href="x" with its h at offset 3, the value is at 9 and the closing quote at 10, so end
      // is 11.
      end = close == std::string_view::npos ? tag.size() : close + 1;
      return tag.substr(i, (close == std::string_view::npos ? tag.size() : close) - i);
    }
    std::size_t stop = i;
    while (stop < tag.size() && !IsBlank(tag[stop])) ++stop;
    end = stop;
    return tag.substr(i, stop - i);
  }
  return {};
}

std::string_view SourceOf(std::string_view fragment) {
  std::size_t end = 0;
  return AttributeOf(fragment, "src", end);
}

std::size_t ShownLength(std::string_view fragment, std::size_t least) {
  std::size_t source = 0;
  // The opening tag, or for one without a source (a noscript) the tag behind it.
  for (std::size_t tag = 0; tag < fragment.size() && source == 0;) {
    for (const std::string_view name : {"src", "href"}) {
      std::size_t end = 0;
      AttributeOf(fragment.substr(tag), name, end);
      // AttributeOf counts from the tag it was given; adding tag makes that an offset in fragment.
      if (end != 0) source = std::max(source, tag + end);
    }
    if (tag != 0) break;
    // Behind a plain noscript tag, which closes at 9, the next tag begins at 10, and a src ending
    // at 15 there ends at 25 here. With no further tag this is npos, which ends the loop.
    tag = fragment.find('<', fragment.find('>'));
  }
  return std::max(std::min(least, fragment.size()), source);
}

}  // namespace carvemontrix
