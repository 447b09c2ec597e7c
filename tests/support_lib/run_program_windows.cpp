// Running a program on Windows: CreateProcessW with the standard streams
// redirected to files, the command line quoted the way the started program's
// run-time splits it again.
#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support_lib/run_program.h"
#include "tests/support_lib/temp_dir.h"

namespace quarvel::testing_support {
namespace {

// The rules of CommandLineToArgvW and the C run-time: backslashes are
// literal except before a quote, where each pair stands for one.
void append_quoted(const std::wstring& argument, std::wstring& line) {
  // The first argument appended, the program itself, gets no blank before it.
  if (!line.empty()) line += L' ';
  // An empty argument must not take this way out: unquoted it would add nothing to the line and
  // the program would receive one argument fewer. Backslashes need no care here, since no quote
  // follows them.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // The run of backslashes before a quote is doubled, and one more escapes the quote itself:
    // a\"b has a run of 1, so 1 * 2 + 1 = 3 are written and the line holds a\\\"b. Before other
    // characters the run goes out as it was counted.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring wide_text(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::wstring command_line_of(const std::string& program,
                             const std::vector<std::string>& arguments) {
  std::wstring line;
  append_quoted(wide_text(program), line);
  for (const std::string& argument : arguments) append_quoted(wide_text(argument), line);
  return line;
}

namespace {

// Owns one handle and closes it once, hence no copies. Both failure values are skipped, since
// CreateFileW reports failure as INVALID_HANDLE_VALUE and other calls as null.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The TRUE in the attributes marks the handle inheritable; without it the child could not use the
// handle as a standard stream.
HANDLE inheritable_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
  return file;
}

}  // namespace

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_directory) {
  // Output goes to files rather than pipes: no deadlock however much is said.
  TempDir capture;
  ProgramResult result;
  {
    Handle errors(inheritable_file(capture.path() / "stderr", GENERIC_WRITE, CREATE_ALWAYS));
    Handle output(inheritable_file(capture.path() / "stdout", GENERIC_WRITE, CREATE_ALWAYS));
    Handle input(inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING));

    std::wstring line = command_line_of(program, arguments);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = errors.get();
    PROCESS_INFORMATION process{};
    const std::wstring application = wide_text(program);
    const std::wstring directory = wide_text(working_directory);
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        directory.c_str(), &startup, &process)) {
      throw std::runtime_error("cannot start " + program);
    }
    Handle thread(process.hThread);
    Handle child(process.hProcess);
    // Wine answers for a process's memory only while it runs (it asks the
    // kernel about the process, which is gone once it has exited), so the
    // peak is also read every few milliseconds on the way; Windows answers
    // after the exit as well, with the whole run's peak.
    const auto read_peak = [&] {
      PROCESS_MEMORY_COUNTERS memory{};
      if (K32GetProcessMemoryInfo(child.get(), &memory, sizeof(memory))) {
        result.peak_resident_kib = (std::max)(result.peak_resident_kib,
                                              static_cast<long>(memory.PeakWorkingSetSize / 1024));
      }
    };
    while (WaitForSingleObject(child.get(), 5) == WAIT_TIMEOUT) read_peak();
    read_peak();
    DWORD code = 0;
    if (!GetExitCodeProcess(child.get(), &code)) throw std::runtime_error("no exit code");
    result.status = static_cast<int>(code);
  }
  result.errors = read_captured_stream(capture.path() / "stderr");
  result.output = read_captured_stream(capture.path() / "stdout");
  return result;
}

}  // namespace quarvel::testing_support
#endif
