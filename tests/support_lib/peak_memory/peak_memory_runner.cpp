// peak_memory_runner REPORT PROGRAM [ARGUMENT...]: runs PROGRAM and writes
// its wait status and peak resident memory (KiB) to REPORT.
//
// The tests start programs through it because Linux counts in a child's peak
// the pages it holds as a copy of its parent between fork and exec: forked
// from the test process (some 90 MB under AddressSanitizer) every child would
// seem to need what the test holds. Forked from this small process, built
// without the sanitizers, the figure is the program's own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  constexpr int kCannotRun = 127;
  if (argc < 3) return kCannotRun;
  const pid_t child = fork();
  if (child < 0) return kCannotRun;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(kCannotRun);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return kCannotRun;
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) return kCannotRun;
  std::fprintf(report, "%d %ld\n", status, usage.ru_maxrss);
  return std::fclose(report) == 0 ? 0 : kCannotRun;
}
