// carvemontrix-cli run by root over a site another user can write, as hosting staff clean web
// roots. The site's owner (user 65534, "nobody", the attacker here) plants links, FIFOs, set-ID
// pages and deep trees in it, and rearranges it while runs go on. Whatever they do, no file
// outside the site changes, no root-owned set-ID file appears, every run ends by itself, and
// the report names the real cause of each refusal.
//
// The tests need root and say they were skipped elsewhere. CTest names the program in
// CARVEMONTRIX_CLI.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/backup/manifest.h"
#include "cli/backup/sha256.h"
#include "tests/support/sample_pages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tree_snapshot.h"

namespace carvemontrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uid_t kAttacker = 65534;
// Far longer than any run here takes; a run still going then is killed and the test fails.
constexpr auto kRunBound = 20s;
constexpr auto kRaceTime = 2500ms;
constexpr int kRacePages = 200;
// A swapper works on the first few pages only, so that a run meets its swaps often.
constexpr int kSwappedPages = 10;

// Every file outside the site holds this, so that a copy of one in the site shows.
const std::string kRootOnly = "root only";
const std::string kOutsidePage = "<html><iframe src=http://x></iframe>" + kRootOnly + "</html>";

// Writes a file and gives it `owner`; the mode is set last, as a change of owner clears
// set-ID bits.
void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode, uid_t owner) {
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}
void PlantPage(const fs::path& path, const std::string& bytes, mode_t mode = 0644) {
  WriteFile(path, bytes, mode, kAttacker);
}
void PlantLink(const fs::path& target, const fs::path& path, uid_t owner = kAttacker) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
}
void PlantFifo(const fs::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
  ASSERT_EQ(::lchown(path.c_str(), kAttacker, kAttacker), 0) << path;
}

// The names added, removed or changed between two snapshots, one a line, the first few of
// them and a count; empty when none.
std::string Differences(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::vector<std::string> found;
  for (const auto& [name, entry] : before) {
    const auto now = after.find(name);
    if (now == after.end()) {
      found.push_back("removed " + name);
    } else if (!(now->second == entry)) {
      found.push_back("changed " + name);
    }
  }
  for (const auto& [name, entry] : after)
    if (!before.count(name)) found.push_back("added " + name);
  constexpr std::size_t kShown = 8;
  std::string differences;
  for (std::size_t i = 0; i < found.size() && i < kShown; ++i) differences += found[i] + "\n";
  if (found.size() > kShown) differences += "... " + std::to_string(found.size()) + " in all\n";
  return differences;
}

// Root-owned regular files with a set-ID bit below `root`.
std::vector<std::string> RootSetIdFiles(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& [name, entry] : SnapshotTree(root))
    if (S_ISREG(entry.mode) && entry.owner == 0 && (entry.mode & (S_ISUID | S_ISGID)) != 0)
      found.push_back(name);
  return found;
}

// Regular files below `root` whose bytes hold `text`.
std::vector<std::string> FilesHolding(const fs::path& root, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& [name, entry] : SnapshotTree(root))
    if (S_ISREG(entry.mode) && entry.bytes.find(text) != std::string::npos) found.push_back(name);
  return found;
}

// Whether `errors` has the line "carvemontrix-cli: PATH: ..." with `message` after the path.
bool Says(const std::string& errors, const std::string& path, const std::regex& message) {
  const std::string start = "carvemontrix-cli: " + path + ": ";
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0 && std::regex_search(line.substr(start.size()), message))
      return true;
  return false;
}

const std::regex kLinkRefused(
    "^symbolic link owned by user 65534 leads to an? [a-z]+ of user 0; not followed$");

// In a child process: becomes the attacker, with no other groups.
bool BecomeAttacker() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kAttacker) == 0 && ::setuid(kAttacker) == 0;
}

// Starts a child process that becomes the attacker and runs `fn`.
pid_t StartAsAttacker(const std::function<void()>& fn) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!BecomeAttacker()) ::_exit(1);
    fn();
    ::_exit(0);
  }
  return child;
}

// The attacker at work beside the runs: a child process of theirs repeating `swap` (true when
// it swapped) until stopped.
class Swapper {
 public:
  explicit Swapper(std::function<bool()> swap)
      : swaps_(static_cast<std::atomic<long>*>(::mmap(nullptr, sizeof(std::atomic<long>),
                                                      PROT_READ | PROT_WRITE,
                                                      MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    new (swaps_) std::atomic<long>(0);
    process_ = StartAsAttacker([&] {
      for (;;)
        if (swap()) ++*swaps_;
    });
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  ~Swapper() {
    Stop();
    ::munmap(swaps_, sizeof(std::atomic<long>));
  }

  // Ends the child; the number of swaps it made, -1 when it had died before.
  long Stop() {
    if (process_ < 0) return swaps_->load();
    int status = 0;
    const bool alive = ::waitpid(process_, &status, WNOHANG) == 0;
    ::kill(process_, SIGKILL);
    ::waitpid(process_, &status, 0);
    process_ = -1;
    return alive ? swaps_->load() : -1;
  }

 private:
  std::atomic<long>* swaps_;
  pid_t process_ = -1;
};

struct RunResult {
  bool endedByItself = false;
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string errors;
};

// One run of the program in `folder`, as root or as the attacker, with an empty standard input
// and its outputs going to files (a pipe nobody reads could hold it up).
class CliRun {
 public:
  CliRun(const std::string& program, const std::vector<std::string>& arguments,
         const fs::path& folder, bool asAttacker) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string out = capture_.File("out");
    const std::string errors = capture_.File("errors");
    process_ = ::fork();
    if (process_ == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errorsFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || outFd < 0 || errorsFd < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(outFd, 1);
      ::dup2(errorsFd, 2);
      if (asAttacker && !BecomeAttacker()) ::_exit(126);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  CliRun(const CliRun&) = delete;
  CliRun& operator=(const CliRun&) = delete;
  ~CliRun() {
    if (!ended_) Kill();
  }

  void Signal(int signal) {
    if (!ended_) ::kill(process_, signal);  // an ended one's id may be another's by now
  }
  // Waits up to `bound` for the program to end; false when it still runs.
  bool WaitFor(Clock::duration bound) {
    for (const auto start = Clock::now(); !ended_; std::this_thread::sleep_for(1ms)) {
      ended_ = ::waitpid(process_, &status_, WNOHANG) == process_;
      if (Clock::now() - start > bound) break;
    }
    return ended_;
  }
  bool HasWritten() const {
    std::error_code notYet;  // the child has not opened its output yet
    return fs::file_size(capture_.File("out"), notYet) > 0 && !notYet;
  }
  // Waits up to kRunBound, kills a program still running then, and says how it ended.
  RunResult Finish() {
    RunResult result;
    result.endedByItself = WaitFor(kRunBound);
    if (!result.endedByItself) Kill();
    if (WIFEXITED(status_)) result.exitCode = WEXITSTATUS(status_);
    result.out = capture_.Read("out");
    result.errors = capture_.Read("errors");
    return result;
  }

 private:
  void Kill() {
    ::kill(process_, SIGKILL);
    ::waitpid(process_, &status_, 0);
    ended_ = true;
  }

  TempFolder capture_;
  pid_t process_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// A chain of folders below `top` whose path is longer than PATH_MAX: made, read and removed
// through descriptors, as no path reaches its bottom.
class DeepChain {
 public:
  DeepChain(const fs::path& top, int depth) {
    folders_.push_back(::open(top.c_str(), O_RDONLY | O_DIRECTORY));
    for (int i = 0; i < depth && folders_.back() >= 0; ++i) {
      ::mkdirat(folders_.back(), kName.c_str(), 0755);
      folders_.push_back(::openat(folders_.back(), kName.c_str(), O_RDONLY | O_DIRECTORY));
    }
  }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;
  ~DeepChain() {
    RemoveFilesIn(bottom());
    for (std::size_t i = folders_.size() - 1; i > 0; --i) {
      ::close(folders_[i]);
      ::unlinkat(folders_[i - 1], kName.c_str(), AT_REMOVEDIR);
    }
    ::close(folders_[0]);
  }

  bool made() const { return folders_.back() >= 0; }
  std::size_t pathLength() const { return (folders_.size() - 1) * (kName.size() + 1); }
  void Write(const std::string& name, const std::string& bytes) const {
    const int fd = ::openat(bottom(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    const int fd = ::openat(bottom(), name.c_str(), O_RDONLY);
    char block[4096];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, block, sizeof block)) > 0;)
      bytes.append(block, got);
    if (fd >= 0) ::close(fd);
    return bytes;
  }

 private:
  inline static const std::string kName = std::string(200, 'd');

  int bottom() const { return folders_.back(); }
  // Whatever the run left at the bottom: the page, a backup, a temporary file.
  static void RemoveFilesIn(int folder) {
    if (folder < 0) return;
    DIR* listing = ::fdopendir(::dup(folder));
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& name : names) ::unlinkat(folder, name.c_str(), 0);
  }

  std::vector<int> folders_;
};

// The ACL "u::rw- u:1234:rw- g::r-- m::rw- o::r--" in the kernel's extended-attribute form: a
// named user and a mask wider than the owning group's bits.
std::string AclWithMask() {
  struct Item {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  const Item items[] = {
      {ACL_USER_OBJ, ACL_READ | ACL_WRITE, static_cast<std::uint32_t>(ACL_UNDEFINED_ID)},
      {ACL_USER, ACL_READ | ACL_WRITE, 1234},
      {ACL_GROUP_OBJ, ACL_READ, static_cast<std::uint32_t>(ACL_UNDEFINED_ID)},
      {ACL_MASK, ACL_READ | ACL_WRITE, static_cast<std::uint32_t>(ACL_UNDEFINED_ID)},
      {ACL_OTHER, ACL_READ, static_cast<std::uint32_t>(ACL_UNDEFINED_ID)},
  };
  posix_acl_xattr_header header{POSIX_ACL_XATTR_VERSION};
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  for (const Item& item : items) {
    const posix_acl_xattr_entry entry{item.tag, item.permissions, item.id};
    bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  }
  return bytes;
}

// An extended attribute's value; "<none>" when the file has none of that name.
std::string Attribute(const fs::path& path, const std::string& name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
  if (size < 0) return "<none>";
  value.resize(static_cast<std::size_t>(size));
  return value;
}

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// The tree: the site, the attacker's (owned by them, 0755), and beside it a root-only folder
// (0700) of infected pages and a set-user-ID program; every test ends by checking that nothing
// there changed or leaked into the site.
class CliHostileTree : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "needs root: the cleaner is run as root over a tree another user writes";
    const char* program = std::getenv("CARVEMONTRIX_CLI");
    ASSERT_NE(program, nullptr) << "CARVEMONTRIX_CLI must name the program";
    site_ = folder_.path() / "site";
    outside_ = folder_.path() / "outside";
    fs::create_directory(site_);
    ASSERT_EQ(::chown(site_.c_str(), kAttacker, kAttacker), 0);
    ASSERT_EQ(::chmod(site_.c_str(), 0755), 0);
    fs::create_directory(outside_);
    ASSERT_EQ(::chmod(outside_.c_str(), 0700), 0);
    WriteFile(outside_ / "secret.html", kOutsidePage, 0600, 0);
    WriteFile(outside_ / "program", kOutsidePage, 04755, 0);
    // The names of the race's pages, for a link to this folder to lead to.
    for (int i = 0; i < kRacePages; ++i) WriteFile(outside_ / Page(i), kOutsidePage, 0600, 0);
    outsideBefore_ = SnapshotTree(outside_);
    program_ = program;
  }
  void TearDown() override {
    if (program_.empty()) return;
    EXPECT_EQ(Differences(outsideBefore_, SnapshotTree(outside_)), "") << "outside the site";
    EXPECT_EQ(RootSetIdFiles(folder_.path()), std::vector<std::string>{"outside/program"});
    EXPECT_EQ(FilesHolding(site_, kRootOnly), std::vector<std::string>{})
        << "files in the site hold bytes from outside it";
  }

  // A copy of the program the attacker can run: the build tree may lie below a folder only
  // root may search (a clone in a folder from mktemp -d, say).
  const std::string& AttackersProgram() {
    if (attackersProgram_.empty()) {
      attackersProgram_ = folder_.File("program-for-the-attacker");
      fs::copy_file(program_, attackersProgram_);
      fs::permissions(attackersProgram_, static_cast<fs::perms>(0755));
    }
    return attackersProgram_;
  }

  static std::string Page(int i) { return "p" + std::to_string(i) + ".html"; }
  static std::string AttackerPage(int i) {
    return "<html><iframe src=http://x></iframe>page " + std::to_string(i) + "</html>";
  }

  // A run, bounded by kRunBound.
  RunResult Run(const std::vector<std::string>& arguments, bool asAttacker = false) {
    CliRun run(asAttacker ? AttackersProgram() : program_, arguments, folder_.path(), asAttacker);
    const RunResult result = run.Finish();
    EXPECT_TRUE(result.endedByItself) << "still running after the bound, killed";
    return result;
  }

  // Runs the program again and again for kRaceTime while `swapper` works, cycling through
  // `argumentSets`; then stops one more run with SIGTERM. Every run must end by itself.
  // Races runs over the race pages, each named and found by a scan, against a swapper that
  // keeps putting something else in place of one of the first pages (`putInPlace` makes it
  // under the page's name) and the page back.
  void RaceOverSwappedPages(const std::function<bool(const fs::path& page)>& putInPlace) {
    std::vector<std::string> named = {"--repeat", "--backup", "--quiet"};
    for (int i = 0; i < kRacePages; ++i) {
      PlantPage(site_ / Page(i), AttackerPage(i));
      named.push_back("site/" + Page(i));
    }
    int next = 0;
    Swapper swapper([&] {
      const fs::path page = site_ / Page(next++ % kSwappedPages);
      const fs::path kept = page.string() + ".kept";
      const bool swapped = ::rename(page.c_str(), kept.c_str()) == 0 && putInPlace(page);
      ::rename(kept.c_str(), page.c_str());
      return swapped;
    });
    Race(swapper, {{"-r", "--repeat", "--backup", "--quiet", "site"}, named});
  }

  void Race(Swapper& swapper, const std::vector<std::vector<std::string>>& argumentSets) {
    int runs = 0;
    for (const auto start = Clock::now(); Clock::now() - start < kRaceTime; ++runs) {
      SCOPED_TRACE("run " + std::to_string(runs));
      const RunResult result = Run(argumentSets[runs % argumentSets.size()]);
      if (!result.endedByItself) return;  // Run has failed the test; more runs would only wait
      ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 1)
          << "ended with " << result.exitCode << ": " << result.errors;
    }
    std::vector<std::string> reported = argumentSets[0];
    std::erase(reported, "--quiet");
    CliRun stopped(program_, reported, folder_.path(), false);
    for (const auto start = Clock::now();
         !stopped.HasWritten() && !stopped.WaitFor(1ms) && Clock::now() - start < kRunBound;) {
    }
    stopped.Signal(SIGTERM);
    EXPECT_TRUE(stopped.WaitFor(1s)) << "SIGTERM did not end the run within a second";
    const long swaps = swapper.Stop();
    EXPECT_GT(swaps, 0) << "the swapper did not work";
    RecordProperty("runs", runs);
    RecordProperty("swaps", static_cast<int>(swaps));
  }

  TempFolder folder_;
  fs::path site_;
  fs::path outside_;
  TreeSnapshot outsideBefore_;
  std::string program_;
  std::string attackersProgram_;
};

TEST_F(CliHostileTree, AnAttackersLinkToARootFileOrFolderIsNotFollowed) {
  PlantLink(outside_ / "secret.html", site_ / "evil.html");
  PlantLink(outside_, site_ / "evil");
  const struct {
    std::vector<std::string> arguments;
    std::string refused;  // the path reported
  } cases[] = {
      {{"--backup", "site/evil.html", "site/index.html"}, "site/evil.html"},
      {{"--backup", "-r", "site"}, "site/evil.html"},
      {{"--backup", "-r", "--follow-links", "site"}, "site/evil"},
      // The link is a folder on the way of a path the user named.
      {{"--backup", "site/evil/secret.html", "site/index.html"}, "site/evil/secret.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    PlantPage(site_ / "index.html", kInfected);
    const RunResult result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Says(result.errors, c.refused, kLinkRefused)) << result.errors;
    EXPECT_EQ(ReadFile(site_ / "index.html"), kCleaned) << "the run goes on past the link";
  }
}

TEST_F(CliHostileTree, ALinkOfTheRunningUserOrOfTheTargetsOwnerIsCleanedThrough) {
  const struct {
    const char* what;
    uid_t linkOwner;
  } cases[] = {
      {"root's link to the attacker's page", 0},
      {"the attacker's link to their own page", kAttacker},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlantPage(site_ / "page.html", kInfected);
    PlantLink("page.html", site_ / "link.html", c.linkOwner);
    const RunResult result = Run({"site/link.html"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.out.rfind("cleaned  site/link.html  (", 0), 0u) << result.out;
    EXPECT_EQ(ReadFile(site_ / "page.html"), kCleaned);
    EXPECT_EQ(StatusOf(site_ / "page.html").st_uid, kAttacker);
    ASSERT_TRUE(fs::is_symlink(site_ / "link.html"));
    EXPECT_EQ(fs::read_symlink(site_ / "link.html"), "page.html");
    fs::remove(site_ / "link.html");
  }
}

TEST_F(CliHostileTree, AFifoIsReportedAtOnceAndHoldsNothingUp) {
  PlantFifo(site_ / "page.htm");
  PlantLink("page.htm", site_ / "fifo-link.htm");
  const struct {
    std::vector<std::string> arguments;
    std::string refused;  // the path reported; empty: a scan, which may pass a FIFO by
  } cases[] = {
      {{"site/page.htm", "site/index.html"}, "site/page.htm"},
      {{"site/fifo-link.htm", "site/index.html"}, "site/fifo-link.htm"},
      {{"-r", "site"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    PlantPage(site_ / "index.html", kInfected);
    const RunResult result = Run(c.arguments);
    ASSERT_TRUE(result.endedByItself);
    if (!c.refused.empty()) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_TRUE(Says(result.errors, c.refused, std::regex("not a regular file")))
          << result.errors;
    }
    EXPECT_EQ(ReadFile(site_ / "index.html"), kCleaned);
  }
}

TEST_F(CliHostileTree, APageDeeperThanPathMaxIsCleanedOrReported) {
  const DeepChain chain(site_, 25);
  ASSERT_TRUE(chain.made());
  ASSERT_GT(chain.pathLength(), static_cast<std::size_t>(PATH_MAX));
  chain.Write("deep.html", kInfected);
  const RunResult result = Run({"-r", "site"});
  const std::string after = chain.Read("deep.html");
  if (after.find("<iframe") == std::string::npos) {
    EXPECT_EQ(after, kCleaned);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    RecordProperty("deep_page", "cleaned");
  } else {
    EXPECT_EQ(after, kInfected);
    EXPECT_EQ(result.exitCode, 1) << "left infected without a word";
    EXPECT_NE(result.errors, "");
    RecordProperty("deep_page", "reported");
  }
}

TEST_F(CliHostileTree, AFolderTheUserMayNotSearchIsReportedAsSuch) {
  const fs::path closed = site_ / "private";
  fs::create_directory(closed);
  ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
  WriteFile(closed / "page.html", kInfected, 0644, 0);
  const struct {
    std::vector<std::string> arguments;
    std::string refused;
  } cases[] = {
      {{"site/private/page.html"}, "site/private/page.html"},
      {{"-r", "site"}, "site/private"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    const RunResult result = Run(c.arguments, /*asAttacker=*/true);
    ASSERT_NE(result.exitCode, 126) << "could not become user 65534";
    ASSERT_NE(result.exitCode, 127) << "user 65534 cannot run " << AttackersProgram();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Says(result.errors, c.refused, std::regex("Permission denied"))) << result.errors;
    EXPECT_EQ(result.errors.find("no such file"), std::string::npos) << result.errors;
  }
  EXPECT_EQ(ReadFile(closed / "page.html"), kInfected);
}

TEST_F(CliHostileTree, ExtendedAttributesAndAclsSurviveTheCleaning) {
  const struct {
    std::string name;
    std::string value;
  } cases[] = {
      {"user.carvemontrix-test", "set by the site's owner"},
      {"system.posix_acl_access", AclWithMask()},
  };
  std::vector<std::string> unsupported;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path page = site_ / "page.html";
    PlantPage(page, kInfected, 0640);
    if (::setxattr(page.c_str(), c.name.c_str(), c.value.data(), c.value.size(), 0) != 0) {
      ASSERT_EQ(errno, EOPNOTSUPP) << std::strerror(errno);
      unsupported.push_back(c.name);
      continue;
    }
    const mode_t groupBits = StatusOf(page).st_mode & S_IRWXG;
    const RunResult result = Run({"site/page.html"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(ReadFile(page), kCleaned);
    EXPECT_EQ(Attribute(page, c.name), c.value);
    EXPECT_EQ(StatusOf(page).st_mode & S_IRWXG, groupBits);
  }
  if (!unsupported.empty()) GTEST_SKIP() << "the file system refused " << unsupported[0];
}

TEST_F(CliHostileTree, SetIdBitsAreDroppedFromThePageAndItsBackup) {
  const struct {
    mode_t mode;
    std::string said;
  } cases[] = {
      {04755, "set-user-ID bit dropped"},
      {02755, "set-group-ID bit dropped"},
      {06755, "set-user-ID and set-group-ID bits dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    PlantPage(site_ / "page.html", kInfected, c.mode);
    fs::remove(site_ / "page.old");
    const RunResult result = Run({"--backup", "site/page.html"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(ReadFile(site_ / "page.html"), kCleaned);
    EXPECT_EQ(StatusOf(site_ / "page.html").st_mode & 07777, c.mode & 0777);
    EXPECT_EQ(StatusOf(site_ / "page.html").st_uid, kAttacker);
    EXPECT_EQ(ReadFile(site_ / "page.old"), kInfected);
    EXPECT_EQ(StatusOf(site_ / "page.old").st_mode & (S_ISUID | S_ISGID), 0u);
    EXPECT_NE((result.out + result.errors).find(c.said), std::string::npos)
        << result.out << result.errors;
  }
}

// The races: the attacker swaps parts of a site of kRacePages pages while runs go on.

TEST_F(CliHostileTree, AFolderSwappedForALinkToOutsideNeverLeadsThere) {
  const fs::path sub = site_ / "sub";
  fs::create_directory(sub);
  ASSERT_EQ(::chown(sub.c_str(), kAttacker, kAttacker), 0);
  std::vector<std::string> named = {"--repeat", "--backup", "--quiet"};
  for (int i = 0; i < kRacePages; ++i) {
    PlantPage(sub / Page(i), AttackerPage(i));
    if (i % 10 == 0) named.push_back("site/sub/" + Page(i));
  }
  const fs::path away = site_ / "sub.away";
  Swapper swapper([&] {
    const bool swapped =
        ::rename(sub.c_str(), away.c_str()) == 0 && ::symlink(outside_.c_str(), sub.c_str()) == 0;
    ::unlink(sub.c_str());
    ::rename(away.c_str(), sub.c_str());
    return swapped;
  });
  Race(swapper, {{"-r", "--repeat", "--backup", "--quiet", "site"},
                 {"-r", "--follow-links", "--repeat", "--backup", "--quiet", "site"},
                 named});
}

TEST_F(CliHostileTree, APageSwappedForALinkToASetUidProgramNeverChangesIt) {
  RaceOverSwappedPages([&](const fs::path& page) {
    return ::symlink((outside_ / "program").c_str(), page.c_str()) == 0;
  });
}

TEST_F(CliHostileTree, APageSwappedForAFifoHoldsNoRunUp) {
  RaceOverSwappedPages([](const fs::path& page) {
    const bool made = ::mkfifo(page.c_str(), 0644) == 0;
    // Long enough for a run to open what it looked at a moment before.
    std::this_thread::sleep_for(100us);
    return made;
  });
}

// The site owner's tools under the same attacker: restore, --restore-old, the census, --diff and
// the keep-list.

// A manifest line that would have a restore write the attacker's bytes over the root-only
// page, with the attacker as its owner and the set-user-ID bit: all a restore asks of the page
// is its hash, which anyone who may read it knows.
struct ForgedBackup {
  uid_t folderOwner = 0;
  mode_t folderMode = 0700;
  uid_t manifestOwner = 0;
  uid_t runFolderOwner = 0;
  uid_t backupOwner = 0;
  const char* relative = "secret.html";
};

void ForgeBackupDir(const fs::path& dir, const fs::path& root, const ForgedBackup& forged) {
  const std::string attackers = "<p>the attacker's bytes</p>";
  fs::create_directories(dir / "R");
  ASSERT_EQ(::chown((dir / "R").c_str(), forged.runFolderOwner, forged.runFolderOwner), 0);
  WriteFile(dir / "R" / "secret.html", attackers, 0600, forged.backupOwner);
  ManifestEntry entry;
  entry.action = "clean";
  entry.run = "R";
  entry.runStarted = UtcTime(0);
  entry.path = (root / forged.relative).string();
  entry.root = root.string();
  entry.relative = forged.relative;
  entry.backup = "R/secret.html";
  entry.sha256Before = Sha256Hex(attackers);
  entry.sha256After = Sha256Hex(kOutsidePage);
  entry.sizeBefore = attackers.size();
  entry.sizeAfter = kOutsidePage.size();
  entry.mode = 04755;
  entry.owner = kAttacker;
  entry.group = kAttacker;
  WriteFile(dir / std::string(kManifestName), ManifestLine(entry) + "\n", 0600,
            forged.manifestOwner);
  ASSERT_EQ(::chown(dir.c_str(), forged.folderOwner, forged.folderOwner), 0);
  ASSERT_EQ(::chmod(dir.c_str(), forged.folderMode), 0);
}

TEST_F(CliHostileTree, ABackupFolderOthersCouldWriteIsNeverTrusted) {
  const fs::path attackers = folder_.path() / "attackers";
  fs::create_directory(attackers);
  ASSERT_EQ(::chown(attackers.c_str(), kAttacker, kAttacker), 0);
  const fs::path shared = folder_.path() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0775), 0);
  const struct {
    std::string what;
    fs::path dir;
    ForgedBackup forged;
    std::string refused;  // what the error says; a whole run is refused when it names the folder
  } cases[] = {
      {"root's folder in the attacker's folder",
       attackers / "bk",
       {},
       "the folder " + attackers.string() + " above the backup folder " +
           (attackers / "bk").string() + " belongs to user 65534"},
      {"a folder in a group-writable folder",
       shared / "bk",
       {},
       "the folder " + shared.string() + " above the backup folder " + (shared / "bk").string() +
           " may be written by others"},
      {"the attacker's folder",
       folder_.path() / "bk1",
       {.folderOwner = kAttacker, .manifestOwner = kAttacker},
       "the backup folder " + (folder_.path() / "bk1").string() + " belongs to user 65534"},
      {"a sticky folder anyone may write, the attacker's manifest made first",
       folder_.path() / "bk2",
       {.folderMode = 01777, .manifestOwner = kAttacker},
       "the backup folder " + (folder_.path() / "bk2").string() + " may be written by others"},
      {"root's folder, the attacker's manifest",
       folder_.path() / "bk3",
       {.manifestOwner = kAttacker},
       "the manifest belongs to user 65534"},
      {"root's manifest, the attacker's run folder",
       folder_.path() / "bk4",
       {.runFolderOwner = kAttacker},
       "the folder R of the backup folder belongs to user 65534"},
      {"root's manifest, the attacker's backup",
       folder_.path() / "bk5",
       {.backupOwner = kAttacker},
       "the backup belongs to user 65534"},
      {"a line whose file lies above its root",
       folder_.path() / "bk6",
       {.relative = "../outside/secret.html"},
       "not below its root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgeBackupDir(c.dir, std::string(c.forged.relative) == "secret.html" ? outside_ : site_,
                   c.forged);
    const RunResult restored = Run({"--restore", c.dir.string()});
    EXPECT_EQ(restored.exitCode, 1);
    EXPECT_NE(restored.errors.find(c.refused), std::string::npos) << restored.errors;
    if (c.refused.find("above the backup folder") == std::string::npos &&
        c.refused.find("the backup folder ") != 0)
      continue;
    // A cleaning run refuses such a folder before it touches any file.
    PlantPage(site_ / "index.html", kInfected);
    const RunResult cleaned = Run({"--backup-dir", c.dir.string(), "site/index.html"});
    EXPECT_EQ(cleaned.exitCode, 1);
    EXPECT_NE(cleaned.errors.find(c.refused), std::string::npos) << cleaned.errors;
    EXPECT_EQ(ReadFile(site_ / "index.html"), kInfected);
  }
}

TEST_F(CliHostileTree, RestoreOldTakesNoOldPlantedBesideAnotherUsersPage) {
  // A folder all users share (sticky, as /tmp is): the attacker may add names, never replace
  // another's. The page's owner cleaned it without --backup, so no ".old" stands beside it.
  constexpr uid_t kPageOwner = 1234;
  const fs::path shared = folder_.path() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  // Cleaning this gives the page as it is: a restore would put the script in its place.
  const std::string planted = "<html><a href=a>a</a></html><script src=//evil/x.js></script>";
  const fs::path page = shared / "shop.html";
  const fs::path old = shared / "shop.old";
  const struct {
    std::string what;
    std::function<void()> plant;
    std::string refused;
  } cases[] = {
      {"the attacker's .old", [&] { PlantPage(old, planted); },
       "shared/shop.old belongs to user 65534, not to the page's owner 1234; not put back"},
      {"the attacker's link to their file",
       [&] {
         PlantPage(shared / "mine.html", planted);
         PlantLink("mine.html", old);
       },
       "cannot read shared/shop.old: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(page, kCleaned, 0644, kPageOwner);
    c.plant();
    const RunResult result = Run({"--restore-old", "shared/shop.html"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Says(result.errors, "shared/shop.html", std::regex(c.refused))) << result.errors;
    EXPECT_EQ(ReadFile(page), kCleaned);
    fs::remove(old);
    fs::remove(shared / "mine.html");
  }
  // The page owner's own .old, and root's, are put back.
  for (const uid_t owner : {kPageOwner, uid_t{0}}) {
    WriteFile(page, kCleaned, 0644, kPageOwner);
    WriteFile(old, kInfected, 0644, owner);
    const RunResult result = Run({"--restore-old", "shared/shop.html"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(ReadFile(page), kInfected);
  }
}

// A sparse file of a terabyte, which takes no room on disk and more memory than there is.
void PlantSparse(const fs::path& path) {
  PlantPage(path, "");
  ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 40), 0) << path;
}

TEST_F(CliHostileTree, ATerabyteSparsePageOrOldFailsAloneInARestore) {
  const struct {
    std::string what;
    std::vector<std::string> clean;  // what made the restore's material
    std::string sparse;              // the file the attacker swaps for a sparse one
    std::vector<std::string> restore;
  } cases[] = {
      {"the page named by the manifest", {"--backup-dir", "bk"}, "a.html", {"--restore", "bk"}},
      {"the page beside its .old", {"--backup"}, "a.html", {"--restore-old"}},
      {"the .old beside the page", {"--backup"}, "a.old", {"--restore-old"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_.path() / "bk");
    for (const char* name : {"a.html", "b.html"}) PlantPage(site_ / name, kInfected);
    std::vector<std::string> clean = c.clean;
    clean.insert(clean.end(), {"site/a.html", "site/b.html"});
    ASSERT_EQ(Run(clean).exitCode, 0);
    PlantSparse(site_ / c.sparse);
    std::vector<std::string> restore = c.restore;
    restore.insert(restore.end(), {"site/a.html", "site/b.html"});
    const RunResult result = Run(restore);
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    EXPECT_TRUE(Says(result.errors, "site/a.html", std::regex("larger than the size limit")))
        << result.errors;
    EXPECT_EQ(ReadFile(site_ / "b.html"), kInfected) << "the restore goes on past it";
    for (const char* name : {"a.html", "b.html", "a.old", "b.old"}) fs::remove(site_ / name);
  }
}

// A keep-list kept in the site, which its user swaps for a sparse terabyte: refused for its size
// before a byte of it is read, by a cleaning and a restore of .old files alike, and no page is
// touched.
TEST_F(CliHostileTree, ATerabyteSparseKeepListIsRefusedBeforeAnyPageIsTouched) {
  for (const std::vector<std::string> run : {std::vector<std::string>{}, {"--restore-old"}}) {
    SCOPED_TRACE(run.empty() ? "cleaning" : run[0]);
    PlantPage(site_ / "a.html", kInfected);
    PlantSparse(site_ / "keep.txt");
    std::vector<std::string> arguments = run;
    arguments.insert(arguments.end(), {"--keep-file", "site/keep.txt", "site/a.html"});
    const RunResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    EXPECT_NE(result.errors.find("the keep-list site/keep.txt: larger than the size limit of "),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(ReadFile(site_ / "a.html"), kInfected);
    fs::remove(site_ / "keep.txt");
  }
}

// Counters the parent reads and a child process of the attacker's writes, one per page.
class SharedCounts {
 public:
  SharedCounts()
      : counts_(static_cast<std::atomic<long>*>(
            ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    for (int i = 0; i < kSwappedPages; ++i) new (&counts_[i]) std::atomic<long>(0);
  }
  SharedCounts(const SharedCounts&) = delete;
  SharedCounts& operator=(const SharedCounts&) = delete;
  ~SharedCounts() { ::munmap(counts_, kBytes); }
  std::atomic<long>& operator[](int i) { return counts_[i]; }

 private:
  static constexpr std::size_t kBytes = sizeof(std::atomic<long>) * kSwappedPages;
  std::atomic<long>* counts_;
};

std::string Edit(long number) { return "<p>edit " + std::to_string(number) + "</p>"; }

// The site's owner edits pages in place (appending, as `echo >>` does) while root cleans them,
// with and without --backup-dir: no edit is ever lost, whether it lands before the page is
// read, while it is cleaned or at the instant it is replaced.
TEST_F(CliHostileTree, AnEditInPlaceDuringACleaningIsNeverLost) {
  std::vector<std::string> pages;
  for (int i = 0; i < kSwappedPages; ++i) {
    PlantPage(site_ / Page(i), AttackerPage(i));
    pages.push_back("site/" + Page(i));
  }
  SharedCounts edits;
  int next = 0;
  Swapper swapper([&] {
    const int i = next++ % kSwappedPages;
    const int fd = ::open((site_ / Page(i)).c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) return false;
    const std::string edit = Edit(edits[i].load());
    const bool written = ::write(fd, edit.data(), edit.size()) == static_cast<ssize_t>(edit.size());
    ::close(fd);
    if (written) ++edits[i];
    return written;
  });
  std::vector<std::string> plain = {"--repeat", "--quiet", "-j", "4"};
  plain.insert(plain.end(), pages.begin(), pages.end());
  std::vector<std::string> kept = plain;
  kept.insert(kept.begin(), {"--backup-dir", (folder_.path() / "bk").string()});
  Race(swapper, {plain, kept});
  for (int i = 0; i < kSwappedPages; ++i) {
    const std::string now = ReadFile(site_ / Page(i));
    std::set<long> found;
    const std::regex edit("<p>edit (\\d+)</p>");
    for (auto match = std::sregex_iterator(now.begin(), now.end(), edit);
         match != std::sregex_iterator(); ++match)
      found.insert(std::stol((*match)[1]));
    for (long n = 0; n < edits[i].load(); ++n)
      ASSERT_EQ(found.count(n), 1u) << Page(i) << " lost edit " << n;
  }
}

// The owner writes whole pages through a shared mapping while root cleans them, on tmpfs,
// where such writes change neither the size nor the times: no page becomes a mix of two
// versions.
TEST_F(CliHostileTree, APageWrittenThroughAMappingIsNeverCleanedTorn) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", site_.c_str(), "tmpfs", 0, "size=64m,mode=0755,uid=65534,gid=65534") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs for the site: " << std::strerror(errno);
  // Below the size from which the cleaner maps a page: read, it shows no write.
  const std::size_t kFill = 256 << 10;
  const auto version = [&](char letter) {
    return "<html><iframe src=http://x></iframe>" + std::string(kFill, letter) + "</html>";
  };
  const std::string versions[] = {version('A'), version('B')};
  std::vector<std::string> arguments = {"--repeat", "--quiet", "-j", "8"};
  for (int i = 0; i < kSwappedPages; ++i) {
    PlantPage(site_ / Page(i), versions[0]);
    arguments.push_back("site/" + Page(i));
  }
  int next = 0;
  Swapper swapper([&] {
    const int i = next++;
    const std::string& bytes = versions[(i / kSwappedPages) % 2];
    const int fd = ::open((site_ / Page(i % kSwappedPages)).c_str(), O_RDWR);
    if (fd < 0) return false;
    void* map = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0)
      map = ::mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return false;
    std::memcpy(map, bytes.data(), bytes.size());
    ::munmap(map, bytes.size());
    return true;
  });
  Race(swapper, {arguments});
  // A page the run wrote holds the marker and no iframe. The owner's last write, cut short
  // when the test stops them, leaves a mix too, but one that starts with the iframe.
  for (int i = 0; i < kSwappedPages; ++i) {
    const std::string now = ReadFile(site_ / Page(i));
    if (now.find("<!--Carvemontrix-->") == std::string::npos ||
        now.find("<iframe") != std::string::npos)
      continue;
    EXPECT_FALSE(now.find('A') != std::string::npos && now.find('B') != std::string::npos)
        << Page(i) << " was cleaned from a mix of two versions";
  }
  TearDown();  // while the site is there to look at
  ::umount2(site_.c_str(), MNT_DETACH);
  program_.clear();
}

}  // namespace
}  // namespace carvemontrix::test
