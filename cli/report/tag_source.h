// Where a fragment leads: the src or href of the tag that opens it, and the host of a URL.
// The keep-list keeps by host, the census shows a tag up to its source and labels by host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace carvemontrix {

// The most characters of a host name looked at behind "http://".
inline constexpr std::ptrdiff_t kLongestHost = 255;

// A character of a host name as the keep-list reads one.
bool IsHostCharacter(char c);

// The host name at the start of `text`: its host characters, lower case.
std::string HostAtStart(std::string_view text);

// What the census names an "http://" removal by: "http://" and the host of the authority in
// `following` (the text behind it). Its SHA-256 is the hash the keep-list keeps such a link by.
std::string LinkEntryText(std::string_view following);

// The host of the authority that `rest` begins with (what follows "//"), lower case: up to a
// path, query, quote, blank or bracket (slashes in front passed over, as a browser does), past
// the last "@" (a user's name there leads nowhere:
// "www.youtube.com@evil.example" leads to evil.example) and without its port. It may hold
// what no host name holds ("%65vil.example"), and is then no host that any list names.
std::string AuthorityHost(std::string_view rest);

// The host a URL leads to: the authority's behind "http://", "https://" or "//"; empty for a
// URL without one (a relative src).
std::string HostOf(std::string_view url);

// The value of attribute `name` ("src", "href") of the tag that opens `fragment` (up to its
// first ">"), without its quotes; `end` gets one past the value's closing quote, or past the
// value where it has none (0 when there is no such attribute).
std::string_view AttributeOf(std::string_view fragment, std::string_view name, std::size_t& end);

// The src of the tag that opens `fragment`.
std::string_view SourceOf(std::string_view fragment);

// How many of the fragment's first bytes show it: at least `least`, and the opening tag up to
// and including its src or href, however long (for a tag without either, as a noscript's, the
// tag behind it).
std::size_t ShownLength(std::string_view fragment, std::size_t least);

}  // namespace carvemontrix
