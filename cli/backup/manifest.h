// The manifest: DIR/manifest.jsonl, one JSON object a line for every file a run with
// --backup-dir rewrote, so that --restore can put it back and a person (or jq) can read what
// happened:
//
//   {"action": "clean", "run": ..., "run_started": ..., "path": ..., "root": ..., "relative": ...,
//    "backup": ..., "sha256_before": ..., "sha256_after": ..., "size_before": N,
//    "size_after": N, "mode": "0644", "owner": N, "group": N, "mtime": ..., "mtime_ns": N,
//    "options": {...}}
//
// "root" is the absolute path of the folder the file was found under (the named folder, or the
// folder of a named file), "relative" the file's path below it, "backup" the saved bytes' path
// below DIR. A line is appended only once the bytes it names are on disk, and whole or not at
// all (Folder::AppendLine); a line a killed run cut short is no object, and the reader names
// it and goes on at the next line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace carvemontrix {

inline constexpr std::string_view kManifestName = "manifest.jsonl";

struct ManifestEntry {
  std::string action;  // "clean", or "restore" for a file a restore put back
  std::string run;     // the run's id
  std::string runStarted;
  std::string path;      // as the run reported it
  std::string root;      // absolute
  std::string relative;  // below root
  std::string backup;    // below DIR: the bytes as they were before the run rewrote the file
  std::string sha256Before;
  std::string sha256After;
  std::uint64_t sizeBefore = 0;
  std::uint64_t sizeAfter = 0;
  std::uint32_t mode = 0;  // the permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::int64_t modifiedNs = 0;
  bool followLinks = false;  // the run entered symbolic links to folders
  std::string options;       // the run's options, a JSON object as written
};

// The entry's line, without the line break.
std::string ManifestLine(const ManifestEntry& entry);

struct ManifestContents {
  std::vector<ManifestEntry> entries;        // in the order written
  std::vector<std::size_t> unreadableLines;  // their numbers, from 1
};

ManifestContents ReadManifest(std::string_view text);

// "2026-12-22T10:36:54.123456789Z" for a time in nanoseconds since 1970, in UTC.
std::string UtcTime(std::int64_t ns);

}  // namespace carvemontrix
