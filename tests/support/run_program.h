// RunProgram: runs a built program the way a user would and collects what it says.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace carvemontrix::test {

struct ProgramResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string errors;
};

// What a test changes in the surroundings a program starts in, as cron, a daemon or a
// memory-limited account would.
struct Surroundings {
  std::vector<int> closed = {};         // among 0, 1 and 2: closed when the program starts
  std::uint64_t addressSpaceLimit = 0;  // RLIMIT_AS in bytes; 0: none
  std::string input = {};               // what standard input holds; empty: nothing
};

// Runs `program` with `arguments` in `workingFolder`, with standard input holding
// `surroundings.input`, and waits for it to end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder,
                         const Surroundings& surroundings = {});

// The same with standard output a pipe of one page that the test closes once it has read the
// first line, as `| head -1` does; `out` is that line. A program that writes more than a page
// after it meets the closed pipe.
ProgramResult RunProgramIntoClosedPipe(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::filesystem::path& workingFolder);

// The same, but sends `signal` to the program as soon as its standard output holds at least
// `outputBytes` bytes, as a user pressing Ctrl-C once the program has begun.
ProgramResult RunProgramAndSignal(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::filesystem::path& workingFolder, int signal,
                                  std::uintmax_t outputBytes);

// A program started like RunProgram's but not waited for, its output thrown away: a test kills
// it at a moment of its choosing, as a crash or a power cut would end it.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& workingFolder);
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  ~BackgroundProgram();  // kills it if it still runs

  // Sends SIGKILL and waits for the end; true when the program was still running then.
  bool Kill();

 private:
  int process_ = -1;
};

}  // namespace carvemontrix::test
