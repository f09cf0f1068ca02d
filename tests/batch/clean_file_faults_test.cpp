// The per-file step under faults of the file layer: every way the system can let a write down,
// and someone else deleting or replacing the file while it is being cleaned. Whatever happens,
// the file keeps its bytes (or the bytes someone else gave it), no temporary file is left, the
// report says failed with the reason, and nothing else in the folder changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "batch/clean_file.h"
#include "batch/path_rules.h"
#include "engine/text/memory_edit_buffer.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::string>;

// A page of several chunks, so that a write can fail at the first one or later.
std::string InfectedPage() {
  std::string page = "<html><iframe src=http://evil/></iframe>";
  while (page.size() < 20000) page += "<p>Text <script>go()</script>http://site/</p>\r\n";
  return page + "</html>";
}

struct Scene {
  TempFolder& folder;
  FaultyFileSystem& files;
  Snapshot& expected;  // the folder as it must be afterwards; a row that interferes updates it

  // Someone else replaces the page's bytes.
  void Replace(const std::string& bytes) {
    folder.Write("new.tmp", bytes);
    fs::rename(folder.File("new.tmp"), folder.File("index.html"));
    expected["index.html"] = bytes;
  }
  void Delete() {
    fs::remove(folder.File("index.html"));
    expected.erase("index.html");
  }
};

struct FaultRow {
  const char* name;
  bool keepOldFile;
  std::function<void(Scene&)> arrange;
  FileResult result;
  // The report's reason, with "{folder}/" for the folder's path and its separator.
  const char* error;
};

// What differs between two snapshots, one line per file; empty when they are equal.
std::string Differences(const Snapshot& expected, const Snapshot& actual) {
  std::string lines;
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      lines += "missing " + name + "\n";
    } else if (found->second != bytes) {
      lines += "changed " + name + " (" + std::to_string(bytes.size()) + " -> " +
               std::to_string(found->second.size()) + " bytes)\n";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.count(name)) lines += "added " + name + "\n";
  }
  return lines;
}

std::string Expand(std::string text, const TempFolder& folder) {
  const std::string key = "{folder}/";
  const std::string value = JoinPath(folder.path().string(), "");
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
    text.replace(at, key.size(), value);
  return text;
}

const FaultRow kRows[] = {
    {"read refused", true,
     [](Scene& s) { s.files.Fail(FileOperation::ReadFile, "index.html", "Permission denied"); },
     FileResult::Failed, "cannot read: Permission denied"},
    {"write fails at the first chunk", false,
     [](Scene& s) { s.files.FailWrite("index.html", 0, "Input/output error"); }, FileResult::Failed,
     "cannot write: Input/output error"},
    {"write fails at a later chunk", true,
     [](Scene& s) { s.files.FailWrite("index.html", 8192, "Input/output error"); },
     FileResult::Failed, "cannot write: Input/output error"},
    {"disk full while writing", true,
     [](Scene& s) { s.files.FailWrite("index.html", 12288, "No space left on device"); },
     FileResult::Failed, "cannot write: No space left on device"},
    {"disk full: no room for a new file", false,
     [](Scene& s) {
       s.files.Fail(FileOperation::CreateTempBeside, "index.html", "No space left on device");
     },
     FileResult::Failed,
     "cannot write: cannot create a temporary file in its folder: No space left on device"},
    {"rename refused", false,
     [](Scene& s) { s.files.Fail(FileOperation::CommitTemp, "index.html", "Permission denied"); },
     FileResult::Failed, "cannot replace: Permission denied"},
    {"rename refused after the backup was put in place", true,
     [](Scene& s) { s.files.Fail(FileOperation::CommitTemp, "index.html", "Permission denied"); },
     FileResult::Failed, "cannot replace: Permission denied"},
    {"flush fails", true,
     [](Scene& s) { s.files.Fail(FileOperation::CommitTemp, "index.html", "Input/output error"); },
     FileResult::Failed, "cannot replace: Input/output error"},
    {"backup write fails", true,
     [](Scene& s) { s.files.FailWrite("index.old", 4096, "No space left on device"); },
     FileResult::Failed, "cannot write the backup {folder}/index.old: No space left on device"},
    {"backup rename refused", true,
     [](Scene& s) { s.files.Fail(FileOperation::CommitTemp, "index.old", "Permission denied"); },
     FileResult::Failed, "cannot write the backup {folder}/index.old: Permission denied"},
    {"deleted between listing and cleaning", true,
     [](Scene& s) { s.files.Before(FileOperation::OpenFile, "index.html", [&s] { s.Delete(); }); },
     FileResult::Missing, "no such file"},
    {"deleted right before the look that it is unchanged", true,
     [](Scene& s) { s.files.Before(FileOperation::Status, "index.html", [&s] { s.Delete(); }); },
     FileResult::Failed, "changed while being cleaned"},
    {"deleted once opened", true,
     [](Scene& s) { s.files.Before(FileOperation::ReadFile, "index.html", [&s] { s.Delete(); }); },
     FileResult::Failed, "changed while being cleaned"},
    {"deleted while being cleaned", true,
     [](Scene& s) {
       s.files.Before(FileOperation::CreateTempBeside, "index.html", [&s] { s.Delete(); });
     },
     FileResult::Failed, "changed while being cleaned"},
    {"replaced while being cleaned", true,
     [](Scene& s) {
       s.files.Before(FileOperation::CreateTempBeside, "index.html",
                      [&s] { s.Replace("<p>a new page</p>"); });
     },
     FileResult::Failed, "changed while being cleaned"},
    {"appended to while being cleaned", false,
     [](Scene& s) {
       s.files.Before(FileOperation::CreateTempBeside, "index.html", [&s] {
         const std::string longer = InfectedPage() + "<p>added</p>";
         s.folder.Write("index.html", longer);
         s.expected["index.html"] = longer;
       });
     },
     FileResult::Failed, "changed while being cleaned"},
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

class CleanFileFaults : public ::testing::TestWithParam<FaultRow> {};

TEST_P(CleanFileFaults, LeaveTheFolderAsItWasAndSayFailed) {
  const FaultRow& row = GetParam();
  TempFolder folder;
  const std::string path = folder.Write("index.html", InfectedPage());
  folder.Write("other.html", "<p>other<iframe></iframe></p>");
  folder.Write("notes.txt", "notes");
  std::unique_ptr<FileSystem> system = MakeSystemFileSystem();
  FaultyFileSystem files(*system);
  Snapshot expected = folder.Snapshot();
  Scene scene{folder, files, expected};
  row.arrange(scene);

  MemoryEditBuffer buffer;
  CleaningOptions options;
  options.keepOldFile = row.keepOldFile;
  NoProgress progress;
  BackupNames backups;
  const FileReport report = CleanFileAtPath(files, path, options, buffer, progress, backups, {});

  EXPECT_EQ(FileResultName(report.result), FileResultName(row.result));
  EXPECT_EQ(report.error, Expand(row.error, folder));
  EXPECT_FALSE(report.sizeAfter);
  EXPECT_TRUE(report.backupPath.empty()) << report.backupPath;
  EXPECT_EQ(Differences(expected, folder.Snapshot()), "");
  // A failed replacement is final: it is not tried again.
  EXPECT_LE(files.CallCount(FileOperation::CommitTemp, "index.html"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, CleanFileFaults, ::testing::ValuesIn(kRows), RowName<FaultRow>);

}  // namespace
}  // namespace carvemontrix::test
