/*
 * Reads a list of host names, tells whether a host belongs to it or merely imitates an entry, and
 * works out where the installed list lies. Parse admits only lines that IsWellFormedHost accepts
 * and fills two collections: whole hosts for exact lookups, and distinctive names for the
 * lookalike search. IsLookalike asks Matches first, so no host is both. The path functions only
 * build a path and open nothing.
 */
#include "cli/report/known_services.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "batch/path_rules.h"
#include "cli/report/tag_source.h"

namespace carvemontrix {
namespace {

// A distinctive name shorter than this ("vk", "ok", "mail") is in too many other names.
constexpr std::size_t kShortestTellingName = 5;

bool IsLabelCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool IsWellFormedHost(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  std::size_t labels = 0;
  std::string_view last;
  // The loop ends at the last label, not when the rest is empty, so a trailing dot leaves one more
  // label, an empty one, and "a.com." is refused.
  for (std::string_view rest = name;;) {
    const std::size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
        !std::all_of(label.begin(), label.end(), IsLabelCharacter))
      return false;
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return labels >= 2 && last.size() >= 2 &&
         std::all_of(last.begin(), last.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<KnownServices> KnownServices::Parse(std::string_view text, std::string& error) {
  KnownServices list;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a last newline the whole rest is taken; npos + 1 would wrap to 0, remove nothing and
    // loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (!IsWellFormedHost(line)) {
      error = "line " + std::to_string(number) + " is not a host name in lower case";
      return std::nullopt;
    }
    list.hosts_.emplace(line);
    // A well-formed line has a dot with a character before it, so lastDot - 1 cannot wrap. In
    // "code.jquery.com" the dots are at 4 and 11, which gives "jquery".
    const std::size_t lastDot = line.rfind('.');
    const std::size_t before = line.rfind('.', lastDot - 1);
    const std::string_view name =
        line.substr(before == std::string_view::npos ? 0 : before + 1,
                    lastDot - (before == std::string_view::npos ? 0 : before + 1));
    if (name.size() >= kShortestTellingName &&
        std::find(list.names_.begin(), list.names_.end(), name) == list.names_.end())
      list.names_.emplace_back(name);
  }
  return list;
}

bool KnownServices::Matches(std::string_view host) const {
  std::string lower = HostAtStart(host);
  // A different length means that HostAtStart did not take the whole text as a host.
  if (lower.size() != host.size()) return false;
  while (!lower.empty() && lower.back() == '.') lower.pop_back();
  // The name itself and each name it lies below: as many looks as it has dots.
  for (std::string_view name = lower; !name.empty();) {
    // Cutting at dots keeps to whole labels: "notjquery.com" is looked up as itself and then as
    // "com", never as "jquery.com".
    if (hosts_.count(std::string(name)) != 0) return true;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    name.remove_prefix(dot + 1);
  }
  return false;
}

bool KnownServices::IsLookalike(std::string_view host) const {
  if (host.empty() || Matches(host)) return false;
  const std::string lower = HostAtStart(host);
  // A name an entry lies below is the service's own registrant's ("jquery.com").
  const std::string below = "." + lower;
  for (const std::string& entry : hosts_)
    if (entry.size() > below.size() &&
        entry.compare(entry.size() - below.size(), below.size(), below) == 0)
      return false;
  return std::any_of(names_.begin(), names_.end(), [&](const std::string& name) {
    return lower.find(name) != std::string::npos;
  });
}

std::string KnownServicesBeside(std::string_view program) {
  const std::string prefix = FolderOfFile(FolderOfFile(program));
  return JoinPath(JoinPath(JoinPath(prefix, "share"), "carvemontrix"), "known_services.txt");
}

std::string InstalledKnownServices() {
#ifdef _WIN32
  // The Windows packages put the list beside the program.
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A return equal to the buffer's size means the path was cut short.
  if (length == 0 || length == MAX_PATH) return {};
  std::string program;
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  program.resize(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), program.data(), bytes, nullptr,
                      nullptr);
  return JoinPath(FolderOfFile(program), "known_services.txt");
#else
  std::string program(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
  // readlink cuts a long path without an error, so a full buffer counts as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) return {};
  program.resize(static_cast<std::size_t>(length));
  return KnownServicesBeside(program);
#endif
}

}  // namespace carvemontrix
