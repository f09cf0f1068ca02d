// The well-known services: hosts that sites embed from (CDNs, analytics, video, maps, fonts,
// social), read at run time from the list the package installs (known_services.txt beside
// this). A host matches an entry by whole labels: the entry itself or a name below it.
// A host that matches none but holds an entry's distinctive name ("jquery-code.su",
// "cdn.jquery.com.evil-cdn.ru") is a lookalike, made to pass a glance.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace carvemontrix {

// Whether `name` is a host name as DNS has them: dot-separated labels of 1 to 63 letters,
// digits and hyphens, no hyphen at either end, at least two labels, at most 253 characters, the
// last label letters alone. Lower case only.
bool IsWellFormedHost(std::string_view name);

class KnownServices {
 public:
  // The list in `text`: a host a line, "#" comment lines and blank lines ignored; none, with
  // `error` naming the line, when a line is not a well-formed host.
  static std::optional<KnownServices> Parse(std::string_view text, std::string& error);

  // Whether the host (any case) is an entry or lies below one.
  bool Matches(std::string_view host) const;
  // Whether the host matches no entry, no entry lies below it, and it holds an entry's
  // distinctive name.
  bool IsLookalike(std::string_view host) const;

  std::size_t size() const { return hosts_.size(); }

 private:
  std::unordered_set<std::string> hosts_;
  // The label before each entry's last (its registered name), when long enough to tell.
  std::vector<std::string> names_;
};

// Where the list is installed for the program at `program` (the running executable's path):
// share/carvemontrix/known_services.txt beside its bin folder, as in the build tree.
std::string KnownServicesBeside(std::string_view program);
// The same for the running executable; empty where it cannot be told.
std::string InstalledKnownServices();

}  // namespace carvemontrix
