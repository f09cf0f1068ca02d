/*
 * Turns each file's outcome into one line of output: text, JSON or an error message. IsError
 * splits the outcomes between the text sink, which skips missing and failed files, and the error
 * sink, which writes only those; the JSON sink writes every outcome. For the text line, Details
 * joins small helpers whose results begin with their own comma or are empty, so they can be strung
 * together unconditionally. Each line is flushed as it is written.
 */
#include "cli/report/report_sinks.h"

#include <array>

#include "cli/json/json_text.h"
#include "cli/report/cli_program.h"
#include "cli/report/shown_name.h"

namespace carvemontrix {
namespace {

bool IsError(FileResult result) {
  return result == FileResult::Missing || result == FileResult::Failed;
}

struct KindCount {
  const char* kind;
  const char* plural;  // "http" stands for the text "http://"; "https" would mislead
  std::size_t count;
};

// The counts in the reports' order, each with its kind's words.
std::array<KindCount, 4> ByKind(const FragmentCounts& counts) {
  return {{{"iframe", "iframes", counts.iframe},
           {"script", "scripts", counts.script},
           {"noscript", "noscripts", counts.noscript},
           {"http", "http", counts.http}}};
}

// "2 iframes, 1 script": only the kinds held.
std::string HeldText(const FragmentCounts& held) {
  std::string text;
  for (const KindCount& k : ByKind(held)) {
    if (k.count == 0) continue;
    text += (text.empty() ? "" : ", ") + std::to_string(k.count) + " " +
            (k.count == 1 ? k.kind : k.plural);
  }
  return text;
}

// "584 -> 375 bytes" for a file written back.
std::string Sizes(const FileReport& report) {
  return std::to_string(report.sizeBefore) + " -> " + std::to_string(report.sizeAfter.value_or(0)) +
         " bytes";
}

// ", kept: 1 script": what a cleaning kept at the keep-list's word.
std::string Kept(const FileReport& report) {
  // No count and a count of zero both print nothing here, while the JSON line shows "kept"
  // whenever there is a count, even of zeros.
  return report.kept && report.kept->Total() != 0 ? ", kept: " + HeldText(*report.kept) : "";
}

// The backup, the HTML part left and what a new file did not keep, each when there is one.
std::string Afterwards(const FileReport& report) {
  std::string details;
  if (!report.backupPath.empty()) details += ", backup: " + ShownName(report.backupPath);
  // The reason is worded as an HTML part's here; for a NotApplicable file Details prints it bare,
  // as the reason for the whole file.
  if (!report.reason.empty()) details += ", an HTML part left as it is: " + report.reason;
  if (!report.warning.empty()) details += ", " + report.warning;
  return details;
}

// What the marked HTML parts of an archive cleaned otherwise still hold, when a dry run found
// anything in them.
std::string MarkedPartsHold(const FileReport& report) {
  if (report.stillHolds.Total() == 0) return {};
  return ", but a marked HTML part still holds " + HeldText(report.stillHolds) +
         "; --repeat cleans it";
}

// Gives the text between the parentheses of a report line. It is empty only for Missing and
// Failed, which the text sink drops before calling this.
std::string Details(const std::string& path, const FileReport& report, bool dryRun,
                    const EarlierMention* earlier) {
  // A later mention names the first, so that no file seems to be two; one an earlier mention
  // rewrote holds the marker because of it, which in a dry run it does not really hold.
  std::string sameFile;
  if (earlier) {
    sameFile = earlier->path == path ? std::string(", named again")
                                     : ", the same file as " + ShownName(earlier->path);
  }
  switch (report.result) {
    case FileResult::Cleaned:
      return Sizes(report) + (dryRun ? ", would remove: " : ", removed: ") +
             RemovedText(report.removed) + Kept(report) + Afterwards(report) +
             MarkedPartsHold(report) + sameFile;
    case FileResult::NothingFound:
      // A file with nothing to remove may still be written, to put the marker in, so this case
      // shows both sizes; the one below has only the size before.
      if (report.written) {
        return Sizes(report) + ", nothing to remove" + Kept(report) +
               (dryRun ? ", would be marked" : ", marked") + Afterwards(report) +
               MarkedPartsHold(report) + sameFile;
      }
      return std::to_string(report.sizeBefore) + " bytes, nothing to remove" + Kept(report) +
             Afterwards(report) + sameFile + ", left as it is" + MarkedPartsHold(report);
    case FileResult::AlreadyCleaned: {
      // Only when nothing is still held does the earlier rewriting explain everything, as in "584
      // bytes, the same file as a.html, cleaned there first, left as it is". Otherwise the code
      // below runs, so that the fragments still there are reported.
      if (earlier && earlier->rewritten && report.stillHolds.Total() == 0) {
        return std::to_string(report.sizeBefore) + " bytes" + sameFile +
               (dryRun ? ", which would be cleaned there first" : ", cleaned there first") +
               ", left as it is";
      }
      const std::string details =
          std::to_string(report.sizeBefore) + " bytes, holds the marker" + sameFile;
      if (report.stillHolds.Total() == 0) return details + ", left as it is";
      return details + ", but still holds " + HeldText(report.stillHolds) + "; --repeat cleans it";
    }
    case FileResult::NotApplicable:
      return std::to_string(report.sizeBefore) + " bytes, " + report.reason + sameFile +
             ", left as it is";
    case FileResult::Missing:
    case FileResult::Failed:
      break;  // reported by ErrorReportSink
  }
  return {};
}

void AppendJsonNumberOrNull(std::string& out, const std::optional<std::uint64_t>& number) {
  out += number ? std::to_string(*number) : "null";
}

// Suits fields where an empty string means there is none. The path does not go through here, so it
// stays a JSON string whatever it holds.
void AppendJsonStringOrNull(std::string& out, const std::string& text) {
  if (text.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, text);
  }
}

}  // namespace

// Unlike HeldText, this names the kinds with a count of zero too and uses no plurals: "2 iframe, 1
// script, 0 noscript, 3 http".
std::string RemovedText(const FragmentCounts& removed) {
  std::string text;
  for (const KindCount& k : ByKind(removed))
    text += (text.empty() ? "" : ", ") + std::to_string(k.count) + " " + k.kind;
  return text;
}

// The still empty string marks the first kind, which opens the brace; later ones add a comma, as
// in {"iframe": 2, "script": 1, "noscript": 0, "http": 3}. The kinds are fixed plain words, so
// they need no escaping.
std::string JsonCounts(const FragmentCounts& counts) {
  std::string json;
  for (const KindCount& k : ByKind(counts))
    json +=
        (json.empty() ? "{\"" : ", \"") + std::string(k.kind) + "\": " + std::to_string(k.count);
  return json + "}";
}

void TextReportSink::FileDone(const std::string& path, const FileReport& report,
                              const EarlierMention* earlier) {
  if (IsError(report.result)) return;
  // The result is Cleaned in a dry run as well, so the word is changed here. JsonReportLine knows
  // nothing of dry runs and writes the result's own name.
  const std::string_view outcome = dryRun_ && report.result == FileResult::Cleaned
                                       ? std::string_view("would-clean")
                                       : FileResultName(report.result);
  out_ << outcome << "  " << ShownName(path) << "  (" << Details(path, report, dryRun_, earlier)
       << ")" << std::endl;
}

// Most fields are present in every line, with null where there is no value, but "kept" and
// "same_file_as" are left out altogether when they do not apply. The path is passed on as it is,
// not through ShownName as in the text report, and AppendJsonString writes it as a JSON string.
std::string JsonReportLine(const std::string& path, const FileReport& report,
                           const EarlierMention* earlier) {
  std::string line = "{\"path\": ";
  AppendJsonString(line, path);
  line += ", \"outcome\": \"" + std::string(FileResultName(report.result)) + "\"";
  line += ", \"size_before\": " + std::to_string(report.sizeBefore);
  line += ", \"size_after\": ";
  AppendJsonNumberOrNull(line, report.sizeAfter);
  line += ", \"backup\": ";
  AppendJsonStringOrNull(line, report.backupPath);
  line += ", \"error\": ";
  AppendJsonStringOrNull(line, report.error);
  line += ", \"warning\": ";
  AppendJsonStringOrNull(line, report.warning);
  line += ", \"reason\": ";
  AppendJsonStringOrNull(line, report.reason);
  line += ", \"removed\": " + JsonCounts(report.removed);
  line += ", \"still_holds\": ";
  // Nothing held is written as null, not as four zeros, unlike "removed" above, which always lists
  // its counts.
  line += report.stillHolds.Total() == 0 ? "null" : JsonCounts(report.stillHolds);
  if (report.kept) line += ", \"kept\": " + JsonCounts(*report.kept);
  if (earlier) {
    line += ", \"same_file_as\": ";
    AppendJsonString(line, earlier->path);
  }
  return line + "}";
}

void JsonReportSink::FileDone(const std::string& path, const FileReport& report,
                              const EarlierMention* earlier) {
  out_ << JsonReportLine(path, report, earlier) << std::endl;
}

void ErrorReportSink::FileDone(const std::string& path, const FileReport& report,
                               const EarlierMention* /*earlier*/) {
  // The reverse of the test in TextReportSink, so with both sinks in use a file gets a line from
  // exactly one of them.
  if (!IsError(report.result)) return;
  errors_ << kProgramName << ": " << ShownName(path) << ": " << ShownName(report.error)
          << std::endl;
}

}  // namespace carvemontrix
