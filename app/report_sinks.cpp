/*
 * Turns each file's report into one line. The text sink and the error sink split the files between
 * them through IsError, while the JSON sink writes a line for every file, failures included. Each
 * line is flushed as it is written, so a reader can follow a long run.
 */
#include "app/report_sinks.h"

#include "app/cli_program.h"
#include "app/json_text.h"

namespace carvemontrix {
namespace {

bool IsError(FileResult result) {
  return result == FileResult::Missing || result == FileResult::Failed;
}

std::string RemovedText(const FragmentCounts& removed) {
  return std::to_string(removed.iframe) + " iframe, " + std::to_string(removed.script) +
         " script, " + std::to_string(removed.noscript) + " noscript, " +
         std::to_string(removed.http) + " http";
}

std::string Details(const FileReport& report) {
  switch (report.result) {
    case FileResult::Cleaned: {
      // Gives, for example, "1200 -> 900 bytes, removed: 1 iframe, 2 script, 0 noscript, 0 http".
      // A size that was not set prints as 0.
      std::string details = std::to_string(report.sizeBefore) + " -> " +
                            std::to_string(report.sizeAfter.value_or(0)) +
                            " bytes, removed: " + RemovedText(report.removed);
      if (!report.backupPath.empty()) details += ", backup: " + report.backupPath;
      return details;
    }
    case FileResult::AlreadyCleaned:
      return std::to_string(report.sizeBefore) + " bytes, holds the marker, left as it is";
    case FileResult::NotApplicable:
      return std::to_string(report.sizeBefore) +
             " bytes, its HTML part has an encoding that is not cleaned, left as it is";
    case FileResult::Missing:
    case FileResult::Failed:
      // TextReportSink returns before it gets here. Naming both cases instead of using a default
      // lets a compiler warn about a result that is not covered.
      break;  // reported by ErrorReportSink
  }
  return {};
}

void AppendJsonNumberOrNull(std::string& out, const std::optional<std::uint64_t>& number) {
  // Keeps an unknown size apart from a size of 0.
  out += number ? std::to_string(*number) : "null";
}

// Empty text stands for "none" and becomes null, never "".
void AppendJsonStringOrNull(std::string& out, const std::string& text) {
  if (text.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, text);
  }
}

}  // namespace

void TextReportSink::FileDone(const std::string& path, const FileReport& report) {
  if (IsError(report.result)) return;
  out_ << FileResultName(report.result) << "  " << path << "  (" << Details(report) << ")"
       << std::endl;
}

std::string JsonReportLine(const std::string& path, const FileReport& report) {
  // Every key is written for every file, with null where there is nothing to tell, so all lines
  // have the same shape.
  std::string line = "{\"path\": ";
  AppendJsonString(line, path);
  // The name goes between the quotes unescaped, so FileResultName must return text that needs no
  // escaping. Paths and messages can hold any byte and go through AppendJsonString.
  line += ", \"outcome\": \"" + std::string(FileResultName(report.result)) + "\"";
  line += ", \"size_before\": " + std::to_string(report.sizeBefore);
  line += ", \"size_after\": ";
  AppendJsonNumberOrNull(line, report.sizeAfter);
  line += ", \"backup\": ";
  AppendJsonStringOrNull(line, report.backupPath);
  line += ", \"error\": ";
  AppendJsonStringOrNull(line, report.error);
  const FragmentCounts& removed = report.removed;
  line += ", \"removed\": {\"iframe\": " + std::to_string(removed.iframe) +
          ", \"script\": " + std::to_string(removed.script) +
          ", \"noscript\": " + std::to_string(removed.noscript) +
          ", \"http\": " + std::to_string(removed.http) + "}}";
  return line;
}

void JsonReportSink::FileDone(const std::string& path, const FileReport& report) {
  out_ << JsonReportLine(path, report) << std::endl;
}

void ErrorReportSink::FileDone(const std::string& path, const FileReport& report) {
  // The exact opposite of the test in TextReportSink, which keeps a file from being reported by
  // both or by neither.
  if (!IsError(report.result)) return;
  errors_ << kProgramName << ": " << path << ": " << report.error << std::endl;
}

}  // namespace carvemontrix
