// carvemontrix-cli: cleans infected HTML pages and web archives named on the command line.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_run.h"
#include "cli/interruption.h"
#include "cli/report/cli_program.h"

#ifndef _WIN32
// Cron jobs and daemons may start us with standard input, output or error closed. The first
// file we open would then take that descriptor, and the report or an error line written to it
// would land in a cleaned page; /dev/null takes the place of each one closed. Runs before
// anything else is opened.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor, which is this one. Without /dev/null (a bare
    // chroot) nothing is touched: there is no safe place for the report.
    if (::open("/dev/null", O_RDWR) != fd) ::_exit(carvemontrix::kExitSomeFilesFailed);
  }
}

// A job holds up to three files open at once (the page it reads and the new files of its backup
// and its cleaned text), so the usual soft limit of 1,024 open files would fail files of a run
// with a few hundred jobs. The hard limit is what the system allows this process.
void AllowAsManyOpenFilesAsTheSystemDoes() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);  // when refused, the files that find no room say so
}

// Under a limit on the address space (RLIMIT_AS, as hosting accounts have), each job's own
// malloc arena would take 64 MiB of it, and 128 MiB for a moment while it is made: with a few
// jobs that is room a large page's mapping may then lack, and the page would fail for want of
// memory or not depending on when the jobs began. Two arenas in all leave the room to the pages.
void ShareMallocArenasUnderAnAddressSpaceLimit() {
#if defined(__GLIBC__)
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    ::mallopt(M_ARENA_MAX, 2);
#endif
}
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
  OpenClosedStandardDescriptors();
#endif
  std::ios::sync_with_stdio(false);
#ifndef _WIN32
  AllowAsManyOpenFilesAsTheSystemDoes();
  ShareMallocArenasUnderAnAddressSpaceLimit();
#endif
  carvemontrix::CatchInterruptions();
#ifdef _WIN32
  // A list of names on standard input is bytes: no CR LF turned into LF, no end at a ^Z.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  const std::vector<std::string> words(argv + 1, argv + argc);
  const auto files = carvemontrix::MakeSystemFileSystem();
  const carvemontrix::CliEnvironment environment{
      std::cout,
      std::cerr,
      *files,
      isatty(fileno(stdout)) != 0,
      isatty(fileno(stderr)) != 0,
      std::max(1u, std::thread::hardware_concurrency()),
      carvemontrix::CaughtInterruption,
      &std::cin,
  };
  return carvemontrix::RunCli(words, environment);
}
