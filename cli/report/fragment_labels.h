// What a census fragment looks like, and the label the census gives it from that: likely
// injected, likely the site's own, or unsure, with the reasons that decided it.
//
// Each reason weighs for or against an injection; the label is the sum's. The weights: a
// hidden frame or link, obfuscated code, a lookalike of a known service, a place before or
// after the page +4; a foreign host, writing a script or a frame +2; a very long line +1
// beside any of those (minified code has long lines too); a well-known service, the site's own
// file or host -3 (only where no foreign host is named beside it and the code is not
// obfuscated); one page only -1. At 3 or more the fragment is likely injected, at 0 or less
// likely the site's own, unsure between. A fragment in most pages is said to be (its
// template's, or a campaign's: the other reasons decide) and weighs nothing itself.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report/known_services.h"
#include "engine/cleaning.h"

namespace carvemontrix {

// Where an occurrence stood in its page.
struct FragmentPlace {
  bool firstByte = false;   // at the text's first byte
  bool beforePage = false;  // before the page's "<html" or "<!doctype"
  bool afterPage = false;   // after its last "</html>"
  bool hiddenLink = false;  // an "http://" in a block styled out of sight

  void Add(const FragmentPlace& other);
};

// What one fragment's text tells.
struct FragmentSigns {
  bool hiddenFrame = false;  // an iframe of 0 or 1 pixel, hidden, or placed off-screen
  // eval, atob, fromCharCode of numbers, long runs of escapes, words cut and joined again
  bool obfuscated = false;
  bool writesElement = false;  // document.write or createElement of a script or a frame
  bool longLine = false;       // a line of kLongLine bytes or more
  bool hasSource = false;      // its opening tag has a src: relative when sourceHost is empty
  bool namesKnown = false;     // names a well-known service's host
  std::string sourceHost;      // lower case
  // The hosts of the URLs in its text that are no well-known service's, lower case, each once.
  std::vector<std::string> otherHosts;
};

// A line this long is minified or packed code.
inline constexpr std::size_t kLongLine = 2000;

// The signs of fragment `text` of `kind` (for an "http://", "http://HOST"); `known` may be
// null, and nothing is then known.
FragmentSigns SignsOfText(FragmentKind kind, std::string_view text, const KnownServices* known);

enum class FragmentLabel { Injected, SitesOwn, Unsure };

// "likely injected", "likely the site's own", "unsure".
std::string_view FragmentLabelName(FragmentLabel label);

struct FragmentVerdict {
  FragmentLabel label = FragmentLabel::Unsure;
  std::vector<std::string_view> reasons;  // short fixed phrases, the heaviest first
};

// What the whole run tells of one fragment.
struct FragmentFacts {
  FragmentKind kind = FragmentKind::Iframe;
  const FragmentSigns* signs = nullptr;
  FragmentPlace place;                               // of all its occurrences
  std::size_t files = 0;                             // it came out of
  std::size_t runFiles = 0;                          // files the census saw
  const std::set<std::string>* siteHosts = nullptr;  // linked throughout the site's pages
  const KnownServices* known = nullptr;
};

FragmentVerdict JudgeFragment(const FragmentFacts& facts);

}  // namespace carvemontrix
