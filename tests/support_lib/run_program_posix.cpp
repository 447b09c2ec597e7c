// Running a program on a POSIX host: fork, redirect, exec, wait.
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support_lib/run_program.h"

namespace quarvel::testing_support {
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_directory) {
  // Output goes to files rather than pipes: no deadlock however much is said.
  char pattern[] = "/tmp/quarvel-run-XXXXXX";
  const char* capture = mkdtemp(pattern);
  if (capture == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::string errors_path = std::string(capture) + "/stderr";
  const std::string output_path = std::string(capture) + "/stdout";

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (err < 0 || out < 0 || in < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0 || dup2(in, 0) < 0 ||
        chdir(working_directory.c_str()) != 0) {
      _exit(127);
    }
    // The program starts with the three standard streams alone, as from a
    // shell, so that a limit of open files leaves it a known number.
    if (close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < 1024; ++fd) close(fd);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  struct rusage usage {};
  while (wait4(child, &wait_status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  ProgramResult result;
  result.peak_resident_kib = usage.ru_maxrss;
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.status = 128 + WTERMSIG(wait_status);
  }
  result.errors = read_captured_stream(errors_path);
  result.output = read_captured_stream(output_path);
  std::error_code ignored;
  std::filesystem::remove_all(capture, ignored);
  return result;
}

}  // namespace quarvel::testing_support
#endif
