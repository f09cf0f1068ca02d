// Infected sites as a site owner finds them, for the census's labels to be judged on: the
// site's own template, inline code and embeds of well-known services, a partner's link, and
// injection campaigns among them, some with hosts made to pass a glance. Each site lists every
// fragment the cleaner removes by default, as the site's own or as a campaign's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/cleaning.h"

namespace carvemontrix::test {

struct SiteFragment {
  FragmentKind kind;
  std::string text;  // for an "http://", the host behind it
  bool operator<(const SiteFragment& other) const {
    return kind != other.kind ? kind < other.kind : text < other.text;
  }
};

struct InfectedSite {
  std::map<std::string, std::string> files;      // relative path: contents
  std::map<SiteFragment, std::size_t> own;       // each distinct fragment: the files it is in
  std::map<SiteFragment, std::size_t> injected;  // the same for the campaigns'
};

// A shop of `pages` pages on one template: jQuery from its CDN, its own script, Google
// Analytics and Yandex.Metrika, its menu's inline code, links to its own pages, a partner's
// link in the footer, YouTube and Vimeo videos and some pages' own code. Four campaigns: a
// hidden frame before the doctype, a script from a lookalike of jQuery's host in the head,
// another after the page, packed code before the body's end.
InfectedSite MakeShopSite(int pages);

// A blog of `pages` pages shaped otherwise: its scripts from its own host by absolute URLs, a
// font loader, a LiveInternet counter written by document.write, Facebook's and Twitter's
// scripts, a map on some pages, articles linking out to many hosts. Four campaigns: escaped
// code at the first byte, a frame in an off-screen block, a hidden block of spam links, and
// scripts from hosts that look like Google Analytics' and Yandex's.
InfectedSite MakeBlogSite(int pages);

}  // namespace carvemontrix::test
