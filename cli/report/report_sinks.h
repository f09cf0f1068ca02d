// Report sinks: where carvemontrix-cli sends the result of each file.
//
// The run hands every file's report to each of its sinks in turn; a sink decides what to show.
// TextReportSink writes one readable line per handled file, JsonReportSink one JSON object per
// file, and ErrorReportSink the "carvemontrix-cli: path: message" line of every file that was
// missing or failed.
#pragma once

#include <ostream>
#include <string>

#include "batch/clean_file.h"

namespace carvemontrix {

// Where a file met again (named twice, or reached again through a link or another spelling)
// was met first: its path as reported there, and whether a mention before rewrote it.
struct EarlierMention {
  std::string path;
  bool rewritten = false;
};

class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // `earlier` is set for every mention of a file after its first.
  virtual void FileDone(const std::string& path, const FileReport& report,
                        const EarlierMention* earlier = nullptr) = 0;
};

// "cleaned  site/index.html  (1234 -> 1100 bytes, removed: 2 iframe, 1 script, 0 noscript,
// 3 http)", "nothing-found  site/b.html  (80 bytes, nothing to remove, left as it is)", and for
// a marked file that still holds fragments "already-cleaned  site/a.html  (97 bytes, holds the
// marker, but still holds 2 iframes, 1 script; --repeat cleans it)", a web archive's marked
// HTML parts likewise after what its other parts gave; nothing for a file that was missing or
// failed, which ErrorReportSink reports. In a dry run each line says what would be done
// ("would-clean  ... would remove: ..."); a later mention of a file names its first.
class TextReportSink final : public ReportSink {
 public:
  TextReportSink(std::ostream& out, bool dryRun = false) : out_(out), dryRun_(dryRun) {}
  void FileDone(const std::string& path, const FileReport& report,
                const EarlierMention* earlier = nullptr) override;

 private:
  std::ostream& out_;
  bool dryRun_;
};

// {"path": ..., "outcome": ..., "size_before": N, "size_after": N or null, "backup": ... or
// null, "error": ... or null, "removed": {"iframe": n, "script": n, "noscript": n, "http": n},
// "still_holds": the same counts for a marked file, or an archive's marked HTML parts, that still
// hold fragments, or null}, with "same_file_as": the first mention's path for a later one.
class JsonReportSink final : public ReportSink {
 public:
  explicit JsonReportSink(std::ostream& out) : out_(out) {}
  void FileDone(const std::string& path, const FileReport& report,
                const EarlierMention* earlier = nullptr) override;

 private:
  std::ostream& out_;
};

class ErrorReportSink final : public ReportSink {
 public:
  explicit ErrorReportSink(std::ostream& errors) : errors_(errors) {}
  void FileDone(const std::string& path, const FileReport& report,
                const EarlierMention* earlier = nullptr) override;

 private:
  std::ostream& errors_;
};

// One JSON line as JsonReportSink writes it, without the line break.
std::string JsonReportLine(const std::string& path, const FileReport& report,
                           const EarlierMention* earlier = nullptr);

// Fragment counts as every report and the summary write them: "2 iframe, 1 script, 0 noscript,
// 3 http", and {"iframe": 2, "script": 1, "noscript": 0, "http": 3}.
std::string RemovedText(const FragmentCounts& removed);
std::string JsonCounts(const FragmentCounts& counts);

}  // namespace carvemontrix
