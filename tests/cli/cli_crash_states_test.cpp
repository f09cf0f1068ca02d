// Every crash point of a run, checked the way file systems are: the run's disk operations are
// recorded (disk_recorder.h), and after each of them the disk a killed process leaves and every
// disk a power cut may leave under the ext4 model of crash_states.h is built and checked (a
// call that changes nothing on disk leaves the disk of the one before it). On each disk every
// page and archive is its old or its new text with its old owner and mode; nothing else outside
// the backup folder changed; a temporary file lies only beside a file the run was replacing,
// one per job (two where they are named from the start), and the next run removes it; with
// --backup a new page has its ".old", and with --backup-dir its original and the manifest line
// that names it, every line but a cut last one is whole, and a restore from that disk brings
// every page back. --no-sync is held to what the README promises of it.
//
// CARVEMONTRIX_CRASH_LONG=1 runs larger trees and records runs of several jobs more often, for
// a night. The trees of --no-sync stay small: the disks a power cut may leave there double with
// every file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/backup/manifest.h"
#include "cli/backup/sha256.h"
#include "engine/fs/internal/file_system_posix.h"
#include "tests/support/crash_states.h"
#include "tests/support/in_process_cli.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"
#include "tests/support/web_archive_samples.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;

bool LongMode() {
  const char* mode = std::getenv("CARVEMONTRIX_CRASH_LONG");
  return mode != nullptr && std::string(mode) == "1";
}

// The most power-cut disks one crash point may give before the scenario is called too large.
std::size_t MostPowerCutStates() { return LongMode() ? 1u << 22 : 1u << 17; }

const std::string kBackups = "backups";

std::string Infected(int i) {
  return "<html><p>" + std::to_string(i) + "</p><iframe src=http://x.test/></iframe>" +
         std::string(static_cast<std::size_t>(40 + 61 * i), 't') + "<script>go()</script></html>";
}

// What a run may do to what it was given.
enum class Promise {
  Whole,   // flushed: every page old or new, every backup whole and named
  NoSync,  // --no-sync: see the README
};

// How a run is stopped.
enum class Crash {
  Kill,                      // the process killed: what it did stays
  PowerCut,                  // crash_states.h's model
  PowerCutAfterRenameFlush,  // the same on a file system that flushes a file renamed over another
};

// The tree a scenario cleans. Where every write may be lost, which gives many more disks, a
// smaller one.
enum class Tree {
  Whole,       // the pages of WriteTree
  Linked,      // the page of another owner, the archive and the link
  TwoFolders,  // the page of another owner and the archive
};

struct Scenario {
  std::string name;
  std::vector<std::string> options;  // before the path; the backup folder is named by kBackups
  int jobs = 1;
  Promise promise = Promise::Whole;
  bool restore = false;  // recorded: a --restore of the tree a --backup-dir run cleaned
  PosixTempFiles temps = PosixTempFiles::NamelessWherePossible;
  Tree tree = Tree::Whole;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

bool Has(const Scenario& scenario, const std::string& option) {
  for (const std::string& given : scenario.options)
    if (given == option) return true;
  return scenario.restore && option == "--backup-dir";
}

// The tree: pages in folders at two depths, a web archive, a page of another owner and mode, a
// read-only page, a link to a page in another folder, and a folder the run is not given. The
// pages' paths, relative to `root`.
std::vector<std::string> WriteTree(const fs::path& root, Tree tree) {
  const bool whole = tree == Tree::Whole;
  std::vector<std::string> pages;
  const auto write = [&](const std::string& name, const std::string& bytes) {
    const fs::path path = root / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  const auto page = [&](const std::string& name, const std::string& bytes, fs::perms mode) {
    write(name, bytes);
    fs::permissions(root / name, mode);
    pages.push_back(name);
  };
  const int plainPages = whole ? (LongMode() ? 12 : 1) : 0;
  const char* const kFolders[] = {"site/", "site/a/", "site/a/b/"};
  for (int i = 0; i < plainPages; ++i)
    page(kFolders[i % 3] + ("p" + std::to_string(i) + ".html"), Infected(i), fs::perms(0644));
  page("site/news/archive.mht", IeStyleArchives().front().text, fs::perms(0644));
  page("site/owned.htm", Infected(7), fs::perms(0640));
  EXPECT_EQ(::chown((root / "site/owned.htm").c_str(), 1234, 2345), 0);
  if (whole) page("site/readonly.html", Infected(8), fs::perms(0444));
  if (whole || tree == Tree::Linked) {
    page("linked/target.html", Infected(9), fs::perms(0644));
    fs::create_symlink("../linked/target.html", root / "site/link.html");
  }
  write("outside/page.html", Infected(10));
  fs::create_directory(root / kBackups);
  fs::permissions(root / kBackups, fs::perms(0700));
  return pages;
}

int TotalOf(const std::map<std::string, int>& counts) {
  int total = 0;
  for (const auto& [key, count] : counts) total += count;
  return total;
}

std::string OldName(const std::string& page) {
  return fs::path(page).replace_extension(".old").string();
}

// The temporary file's name as the README gives it: ".NAME.carvemontrix-XXXXXX"; NAME when it
// is one, empty otherwise.
// Whether the file is a temporary file of a run: ".carvemontrix-" and six characters, whatever
// file it is to take the place of.
bool IsTempName(const std::string& path) {
  const std::string leaf = fs::path(path).filename().string();
  constexpr std::string_view kMark = ".carvemontrix-";
  return leaf.size() == kMark.size() + 6 && leaf.starts_with(kMark);
}

// Memory's file system where there is one: the runs a check makes flush every file, which
// costs there nothing.
fs::path ScratchParent() {
  std::error_code error;
  return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

class CrashStatesTest : public ::testing::TestWithParam<Scenario> {
 protected:
  CrashStatesTest() : folder_(ScratchParent()) {}

  void SetUp() override { MakeTree(); }

  // The tree as the run to record is to find it.
  void MakeTree() {
    root_ = folder_.path() / "root";
    fs::remove_all(root_);
    fs::create_directory(root_);
    pages_ = WriteTree(root_, scenario().tree);
    if (scenario().restore) {
      original_ = SnapshotTree(root_);
      ASSERT_EQ(Clean({"--backup-dir", kBackups}), 0) << errors_;
    }
    before_ = SnapshotTree(root_);
  }

  const Scenario& scenario() const { return GetParam(); }
  std::string Backups() const { return (root_ / kBackups).string(); }

  // Runs the cleaner in this process, as its main function would.
  int Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"--quiet", "--no-summary", "-j",
                                   std::to_string(scenario().jobs)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const auto files = MakePosixFileSystem(scenario().temps);
    return RunCliInProcess(words, *files, errors_);
  }
  // Cleans the tree's site folder with `options`.
  int Clean(std::vector<std::string> options) {
    for (std::string& option : options)
      if (option == kBackups) option = Backups();
    options.push_back("-r");
    options.push_back((root_ / "site").string());
    return Run(options);
  }
  int RunScenario() {
    return scenario().restore ? Run({"--restore", Backups()}) : Clean(scenario().options);
  }

  // Whether the crash leaves what the README promises of a run whose writes are flushed.
  bool Whole(Crash crash) const {
    return scenario().promise == Promise::Whole || crash == Crash::Kill;
  }

  // What is wrong with the disk `now` below the root; empty when nothing is.
  std::string Problems(const TreeSnapshot& now, Crash crash) {
    const bool whole = Whole(crash);
    std::ostringstream problems;
    std::set<std::string> expected;
    std::map<std::string, int> temps;  // by folder
    for (const std::string& page : pages_) {
      expected.insert(page);
      const auto found = now.find(page);
      if (found == now.end()) {
        problems << page << " is gone; ";
        continue;
      }
      const TreeEntry& old = before_.at(page);
      const std::string& text = found->second.bytes;
      const bool isNew = text == after_.at(page).bytes && text != old.bytes;
      // Unless the file system flushes a file renamed over another, the one renamed may have
      // lost what was not flushed.
      const bool torn = crash == Crash::PowerCut && scenario().promise == Promise::NoSync &&
                        after_.at(page).bytes.starts_with(text);
      if (text != old.bytes && !isNew && !torn) problems << page << " is neither old nor new; ";
      if (found->second.mode != old.mode || found->second.owner != old.owner ||
          found->second.group != old.group)
        problems << page << " lost its owner or mode; ";
      if (Has(scenario(), "--backup")) {
        const auto backup = now.find(OldName(page));
        if (backup != now.end()) {
          if (backup->second.bytes != old.bytes &&
              (whole || !old.bytes.starts_with(backup->second.bytes)))
            problems << OldName(page) << " is not the old text; ";
        } else if (isNew && whole) {
          problems << page << " is new but has no .old; ";
        }
      }
      if (Has(scenario(), "--backup-dir") && isNew && whole && !NamedInManifest(now, old, text))
        problems << page << " is new but its original is not in the manifest; ";
    }
    for (const std::string& page : pages_) {
      if (Has(scenario(), "--backup")) expected.insert(OldName(page));
    }
    for (const auto& [path, entry] : now) {
      if (expected.count(path) || path == kBackups || path.starts_with(kBackups + "/")) continue;
      // Beside the files it may take the place of; how many, the count by folder says.
      if (IsTempName(path)) {
        ++temps[fs::path(path).parent_path().string()];
        continue;
      }
      const auto was = before_.find(path);
      if (was == before_.end() || !(was->second == entry))
        problems << path << " is not what it was; ";
    }
    for (const auto& [path, entry] : before_) {
      if (!now.count(path)) problems << path << " is gone; ";
    }
    // A job holds its backup's and its page's; where they have no name until they take their
    // place, only the one doing so. A power cut may bring back one in each folder whose names
    // were not flushed since.
    const int perJob = scenario().temps == PosixTempFiles::Named ? 2 : 1;
    for (const auto& [folder, count] : temps) {
      if (count > perJob * scenario().jobs)
        problems << count << " temporary files in " << folder << "; ";
    }
    if (whole && TotalOf(temps) > perJob * scenario().jobs)
      problems << TotalOf(temps) << " temporary files; ";
    if (Has(scenario(), "--backup-dir")) problems << ManifestProblems(now, whole);
    return problems.str();
  }

  // Whether a line of the manifest says `page` went from `old` to `text`, and its backup holds
  // the old bytes.
  bool NamedInManifest(const TreeSnapshot& now, const TreeEntry& old, const std::string& text) {
    const auto manifest = now.find(kBackups + "/" + std::string(kManifestName));
    if (manifest == now.end()) return false;
    for (const ManifestEntry& entry : ReadManifest(manifest->second.bytes).entries) {
      if (entry.sha256Before != Sha256Hex(old.bytes) || entry.sha256After != Sha256Hex(text))
        continue;
      const auto backup = now.find(kBackups + "/" + entry.backup);
      if (backup != now.end() && backup->second.bytes == old.bytes) return true;
    }
    return false;
  }

  // Every line but a last one cut short is an entry, and each entry's backup holds what it
  // names.
  std::string ManifestProblems(const TreeSnapshot& now, bool whole) {
    const auto manifest = now.find(kBackups + "/" + std::string(kManifestName));
    if (manifest == now.end()) return {};
    std::string problems;
    std::istringstream lines(manifest->second.bytes);
    for (std::string line; std::getline(lines, line);) {
      const bool last = lines.eof();
      const ManifestContents read = ReadManifest(line);
      if (read.entries.size() != 1) {
        if (!last) problems += "a manifest line is no entry; ";
        continue;
      }
      const auto backup = now.find(kBackups + "/" + read.entries.front().backup);
      if (whole && (backup == now.end() ||
                    Sha256Hex(backup->second.bytes) != read.entries.front().sha256Before))
        problems += "the backup " + read.entries.front().backup + " is not what its line says; ";
    }
    return problems;
  }

  // The next run removes every temporary file a killed one left, but an empty one younger than
  // a minute, which another cleaner may have just made; the run after a minute removes that.
  std::string ProblemsOfTheNextRun() {
    std::string problems;
    bool left = true;
    for (const bool aMinuteLater : {false, true}) {
      if (!left) break;
      left = false;
      const int code = RunScenario();
      if (code != 0) problems += "the next run ended " + std::to_string(code) + ": " + errors_;
      for (const auto& [path, entry] : SnapshotTree(root_)) {
        if (!IsTempName(path)) continue;
        if (aMinuteLater || !entry.bytes.empty()) problems += "the next run left " + path + "; ";
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 61, 0}};
        ::utimensat(AT_FDCWD, (root_ / path).c_str(), times, AT_SYMLINK_NOFOLLOW);
        left = true;
      }
    }
    return problems;
  }

  // A restore from the disk brings every page back as it was before the first cleaning.
  std::string ProblemsOfARestore() {
    const TreeSnapshot& original = scenario().restore ? original_ : before_;
    const int code = Run({"--restore", Backups()});
    std::string problems;
    if (code != 0) problems += "the restore ended " + std::to_string(code) + ": " + errors_;
    const TreeSnapshot now = SnapshotTree(root_);
    for (const std::string& page : pages_) {
      const auto found = now.find(page);
      if (found == now.end() || !(found->second == original.at(page)))
        problems += page + " did not come back; ";
    }
    return problems;
  }

  // Checks one disk; false when it breaks a promise, which is then reported.
  bool Check(const DiskImage& disk, Crash crash, const std::string& where) {
    if (!checked_.insert({crash, std::hash<std::string>()(disk.Fingerprint())}).second) return true;
    const TreeSnapshot now = disk.Snapshot();
    std::string problems = Problems(now, crash);
    const bool whole = Whole(crash);
    bool leftTemps = false;
    for (const auto& [path, entry] : now) leftTemps |= IsTempName(path);
    // The runs after it work on the disk itself.
    if (problems.empty() && leftTemps) {
      disk.Materialize(root_);
      if (SnapshotTree(root_) != now) problems = "the disk was not materialized as it is; ";
      if (problems.empty()) problems = ProblemsOfTheNextRun();
    }
    if (problems.empty() && whole && Has(scenario(), "--backup-dir")) {
      disk.Materialize(root_);
      problems = ProblemsOfARestore();
    }
    if (problems.empty()) return true;
    ADD_FAILURE() << scenario().name << ", " << where << ": " << problems;
    return false;
  }

  TempFolder folder_;
  fs::path root_;
  std::vector<std::string> pages_;
  TreeSnapshot original_;  // before the cleaning a restore undoes
  TreeSnapshot before_;
  TreeSnapshot after_;
  std::string errors_;
  std::set<std::pair<Crash, std::size_t>> checked_;  // fingerprints of the disks checked
};

std::string Describe(const DiskOperation& operation) {
  static const char* const kKinds[] = {"make file",      "make folder", "write",
                                       "set attributes", "flush",       "link",
                                       "rename",         "exchange",    "unlink"};
  return std::string(kKinds[operation.kind]) + " " + operation.name +
         (operation.newName.empty() ? "" : " -> " + operation.newName);
}

// Kills in every scenario; in one whose writes are flushed, power cuts under the stricter model;
// with --no-sync, under both (the README promises its pages whole only under the one that
// flushes a file renamed over another).
std::vector<Crash> PowerCutsOf(const Scenario& scenario) {
  if (scenario.promise == Promise::Whole) return {Crash::PowerCut};
  return {Crash::PowerCutAfterRenameFlush, Crash::PowerCut};
}

// Runs of several jobs interleave their operations differently each time.
int Recordings(const Scenario& scenario) { return LongMode() && scenario.jobs > 1 ? 100 : 1; }

TEST_P(CrashStatesTest, EveryCrashPointKeepsThePromises) {
  std::size_t points = 0, killed = 0, poweredOff = 0;
  for (int recording = 0; recording < Recordings(scenario()); ++recording) {
    if (recording > 0) MakeTree();
    const DiskImage start = DiskImage::Scan(root_);
    int code = -1;
    const std::vector<DiskOperation> operations =
        RecordDiskOperations([&] { code = RunScenario(); });
    ASSERT_EQ(code, 0) << errors_;
    after_ = SnapshotTree(root_);
    for (const std::string& page : pages_)
      ASSERT_NE(after_.at(page).bytes, before_.at(page).bytes) << page << " was not rewritten";

    CrashStates killedStates(start, {});
    std::vector<std::pair<Crash, CrashStates>> cuts;
    for (const Crash crash : PowerCutsOf(scenario()))
      cuts.emplace_back(crash, CrashStates(start, {crash == Crash::PowerCutAfterRenameFlush}));
    const auto checkPoint = [&](std::size_t point) {
      const std::string where = "after operation " + std::to_string(point) +
                                (point == 0 ? "" : " (" + Describe(operations[point - 1]) + ")");
      const std::size_t before = checked_.size();
      if (!Check(killedStates.Killed(), Crash::Kill, "killed " + where)) return false;
      killed += checked_.size() - before;
      for (auto& [crash, states] : cuts) {
        bool good = true;
        const std::size_t beforeCut = checked_.size();
        const bool counted =
            states.ForEachPowerCut(MostPowerCutStates(), [&](const DiskImage& disk) {
              if (good) good = Check(disk, crash, "power cut " + where);
            });
        poweredOff += checked_.size() - beforeCut;
        EXPECT_TRUE(counted) << "too many power-cut disks " << where << "; make the tree smaller";
        if (!good || !counted) return false;
      }
      return true;
    };
    bool good = checkPoint(0);
    for (std::size_t i = 0; good && i < operations.size(); ++i) {
      killedStates.Apply(operations[i]);
      for (auto& [crash, states] : cuts) states.Apply(operations[i]);
      good = checkPoint(i + 1);
    }
    ASSERT_TRUE(good);
    // The run's last disk is the one it left.
    killedStates.Killed().Materialize(root_);
    EXPECT_EQ(SnapshotTree(root_), after_);
    points += operations.size() + 1;
  }
  RecordProperty("crash_points", static_cast<int>(points));
  RecordProperty("killed_states", static_cast<int>(killed));
  RecordProperty("power_cut_states", static_cast<int>(poweredOff));
  std::cout << scenario().name << ": " << points << " crash points; " << killed
            << " distinct disks after a kill, " << poweredOff << " after a power cut\n";
}

constexpr PosixTempFiles kNameless = PosixTempFiles::NamelessWherePossible;

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> scenarios = {
      {"plain", {}},
      {"backup", {"--backup"}},
      {"backup_dir", {"--backup-dir", kBackups}},
      {"named_temps", {"--backup"}, 1, Promise::Whole, false, PosixTempFiles::Named},
      {"jobs", {"--backup", "--backup-dir", kBackups}, 4},
      {"no_sync", {"--no-sync", "--backup"}, 1, Promise::NoSync, false, kNameless, Tree::Linked},
      {"no_sync_backup_dir",
       {"--no-sync", "--backup-dir", kBackups},
       1,
       Promise::NoSync,
       false,
       kNameless,
       Tree::TwoFolders},
      {"restore", {}, 1, Promise::Whole, true},
  };
  return scenarios;
}

INSTANTIATE_TEST_SUITE_P(Runs, CrashStatesTest, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace carvemontrix::test
