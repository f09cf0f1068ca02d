// POSIX: fork and exec, with the output going to files so that a long output cannot block the
// child while nobody reads a pipe.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace carvemontrix::test {
namespace {

// Starts `program` in `workingFolder` with standard input read from `inPath` and the two
// outputs going to the named files (standard output to `outPipe` instead when one is given), in
// `surroundings`; returns the child's id, or -1.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& workingFolder, const std::string& outPath,
            const std::string& errorsPath, const Surroundings& surroundings = {}, int outPipe = -1,
            const std::string& inPath = "/dev/null") {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out =
        outPipe >= 0 ? outPipe : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || errors < 0 || ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(errors, 2);
    for (const int fd : {in, out, errors})
      if (fd > 2) ::close(fd);
    for (const int fd : surroundings.closed) ::close(fd);
    if (surroundings.addressSpaceLimit != 0) {
      const rlimit limit{surroundings.addressSpaceLimit, surroundings.addressSpaceLimit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

// Runs the program; `signal` 0 sends none.
ProgramResult Run(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingFolder, int signal,
                  std::uintmax_t outputBytes, const Surroundings& surroundings = {}) {
  TempFolder capture;
  const std::string outPath = capture.File("out");
  const std::string errorsPath = capture.File("errors");
  const std::string inPath =
      surroundings.input.empty() ? "/dev/null" : capture.Write("in", surroundings.input);
  const pid_t child =
      Start(program, arguments, workingFolder, outPath, errorsPath, surroundings, -1, inPath);
  ProgramResult result;
  int status = 0;
  if (child < 0) return result;
  bool ended = false;
  if (signal != 0) {
    while (!ended) {
      ended = ::waitpid(child, &status, WNOHANG) == child;  // it may end before the signal
      std::error_code notYet;  // the child has not opened its output yet
      const std::uintmax_t written = std::filesystem::file_size(outPath, notYet);
      if (!ended && !notYet && written >= outputBytes) {
        ::kill(child, signal);
        break;
      }
      ::usleep(1000);
    }
  }
  if (!ended && ::waitpid(child, &status, 0) != child) return result;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadFile(outPath);
  result.errors = ReadFile(errorsPath);
  return result;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder,
                         const Surroundings& surroundings) {
  return Run(program, arguments, workingFolder, 0, 0, surroundings);
}

ProgramResult RunProgramIntoClosedPipe(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::filesystem::path& workingFolder) {
  ProgramResult result;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return result;
  constexpr int kPage = 4096;  // the least a pipe holds
  ::fcntl(ends[1], F_SETPIPE_SZ, kPage);
  TempFolder capture;
  const pid_t child =
      Start(program, arguments, workingFolder, "/dev/null", capture.File("errors"), {}, ends[1]);
  ::close(ends[1]);
  // Byte by byte, so that nothing after the first line is taken from the pipe.
  for (char c; ::read(ends[0], &c, 1) == 1;) {
    result.out += c;
    if (c == '\n') break;
  }
  ::close(ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return result;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.errors = capture.Read("errors");
  return result;
}

ProgramResult RunProgramAndSignal(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::filesystem::path& workingFolder, int signal,
                                  std::uintmax_t outputBytes) {
  return Run(program, arguments, workingFolder, signal, outputBytes);
}

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::filesystem::path& workingFolder)
    : process_(Start(program, arguments, workingFolder, "/dev/null", "/dev/null")) {}

BackgroundProgram::~BackgroundProgram() { Kill(); }

bool BackgroundProgram::Kill() {
  if (process_ < 0) return false;
  ::kill(process_, SIGKILL);
  int status = 0;
  const bool ended = ::waitpid(process_, &status, 0) == process_;
  process_ = -1;
  // A program that had ended by itself shows its exit, not the signal.
  return ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace carvemontrix::test
