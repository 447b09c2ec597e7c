// Consoles under the tests' control: CreateProcessW with a console of the
// child's own, AttachConsole to read its screen and to press a key.
#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support_lib/console_window.h"
#include "tests/support_lib/run_program.h"

namespace quarvel::testing_support {
namespace {

// A path is wide on Windows, and u8string() converts it to UTF-8. Its characters are char8_t, so
// they are copied one by one into a plain string.
std::string narrow(const std::wstring& text) {
  const std::u8string utf8 = std::filesystem::path(text).u8string();
  return std::string(utf8.begin(), utf8.end());
}

// CONIN$ and CONOUT$ name the console this process is attached to at the moment of the call, even
// when its standard streams are redirected. The caller closes the handle; `inheritable` decides
// whether a child process can receive it.
HANDLE open_console(const wchar_t* name, BOOL inheritable = FALSE) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, inheritable};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

// The rows of the console this process is attached to, each as wide as the
// console, up to the cursor's.
std::vector<std::string> read_rows() {
  std::vector<std::string> lines;
  const HANDLE output = open_console(L"CONOUT$");
  // Without a console the result is an empty list, the same as for a screen that could not be
  // read.
  if (output == INVALID_HANDLE_VALUE) return lines;
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (GetConsoleScreenBufferInfo(output, &information)) {
    const SHORT width = information.dwSize.X;
    std::wstring row(static_cast<std::size_t>(width), L' ');
    for (SHORT y = 0; y <= information.dwCursorPosition.Y; ++y) {
      DWORD got = 0;
      if (!ReadConsoleOutputCharacterW(output, row.data(), static_cast<DWORD>(width), {0, y},
                                       &got)) {
        break;
      }
      lines.push_back(narrow(row.substr(0, got)));
    }
  }
  CloseHandle(output);
  return lines;
}

// The rows without their trailing blanks, and without the empty rows at
// the end.
std::vector<std::string> read_screen() {
  std::vector<std::string> lines = read_rows();
  // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Calls `work` attached to the console of process `id`; this process's own
// standard handles are kept for it (the C streams write through them).
template <typename Work>
bool attached_to(unsigned long id, Work work) {
  const HANDLE kept[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                         GetStdHandle(STD_ERROR_HANDLE)};
  // A process can have only one console, so it must leave its own before it can attach to another.
  // It is not attached to the old one again afterwards.
  FreeConsole();
  const bool attached = AttachConsole(id) != 0;
  if (attached) {
    work();
    FreeConsole();
  }
  SetStdHandle(STD_INPUT_HANDLE, kept[0]);
  SetStdHandle(STD_OUTPUT_HANDLE, kept[1]);
  SetStdHandle(STD_ERROR_HANDLE, kept[2]);
  // False means that `work` was not called; screen() and text() then return nothing.
  return attached;
}

}  // namespace

std::optional<std::string> consoles_unavailable() {
  // Wine's ntdll exports wine_get_version and Windows' own does not. The answer cannot change
  // while the process runs, so it is looked up once.
  static const bool wine = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  if (!wine) return std::nullopt;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "Wine shows a console only on an X display: run the tests through "
           "tools/wine_session.sh with Xvfb installed";
  }
  return std::nullopt;
}

ConsoleWindow::ConsoleWindow(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& working_directory) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line it is given, so this string cannot be const.
  std::wstring line = command_line_of(program, arguments);
  const std::wstring application = wide_text(program);
  const std::wstring directory = wide_text(working_directory);
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                      nullptr, directory.c_str(), &startup, &process)) {
    throw std::runtime_error("cannot start " + program);
  }
  CloseHandle(process.hThread);
  // The process handle stays open until the destructor. While it is held the system does not give
  // the id to another process, so attaching by id_ cannot reach a stranger's console.
  process_ = process.hProcess;
  id_ = process.dwProcessId;
}

ConsoleWindow::~ConsoleWindow() {
  // Ends a program that a failed or finished test left running, and gives it up to five seconds to
  // go before the handle is closed.
  if (running()) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

std::vector<std::string> ConsoleWindow::screen() {
  std::vector<std::string> lines;
  attached_to(id_, [&] { lines = read_screen(); });
  return lines;
}

std::string ConsoleWindow::text() {
  std::string text;
  attached_to(id_, [&] {
    for (const std::string& row : read_rows()) text += row;
  });
  return text;
}

bool ConsoleWindow::wait_for_line(const std::string& line, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The screen is read at least once, even with a timeout of zero. The wait also gives up early,
  // with false, when the program has ended. Only whole lines match, so text that the console
  // wrapped is not found here; text() serves for that.
  do {
    for (const std::string& shown : screen()) {
      if (shown == line) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < end && running());
  return false;
}

bool ConsoleWindow::running() {
  // A wait of zero milliseconds returns at once; a process handle is signalled only when the
  // process has ended.
  return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

void ConsoleWindow::press_key() {
  attached_to(id_, [] {
    const HANDLE input = open_console(L"CONIN$");
    INPUT_RECORD key[2]{};
    // A key press is two events, down and then up.
    for (int i = 0; i < 2; ++i) {
      key[i].EventType = KEY_EVENT;
      key[i].Event.KeyEvent.bKeyDown = i == 0;
      key[i].Event.KeyEvent.wRepeatCount = 1;
      key[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
      key[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    DWORD written = 0;
    WriteConsoleInputW(input, key, 2, &written);
    CloseHandle(input);
  });
}

std::optional<int> ConsoleWindow::wait_for_exit(std::chrono::milliseconds timeout) {
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  // Codes above the range of int come out negative: 0xC0000005 is returned as -1073741819.
  return static_cast<int>(code);
}

std::vector<std::string> run_on_console(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& working_directory, unsigned code_page) {
  const HANDLE kept[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                         GetStdHandle(STD_ERROR_HANDLE)};
  // AllocConsole fails for a process that still has a console.
  FreeConsole();
  if (!AllocConsole()) throw std::runtime_error("cannot make a console");
  // Set before the child starts, so that its first output is already converted with this code
  // page.
  SetConsoleOutputCP(code_page);
  SetConsoleCP(code_page);
  // The child's standard streams are the console's.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child gets these handles only because they are inheritable and CreateProcessW is called
  // with TRUE. Error output shares the output handle, so there are two handles to close, not
  // three.
  startup.hStdInput = open_console(L"CONIN$", TRUE);
  startup.hStdOutput = open_console(L"CONOUT$", TRUE);
  startup.hStdError = startup.hStdOutput;
  PROCESS_INFORMATION process{};
  std::wstring line = command_line_of(program, arguments);
  const std::wstring application = wide_text(program);
  const std::wstring directory = wide_text(working_directory);
  std::vector<std::string> lines;
  if (CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     directory.c_str(), &startup, &process)) {
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Read while this process is still attached: a console goes away with the last process on it.
    // If the program could not be started, the list stays empty and nothing is thrown.
    lines = read_screen();
  }
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  FreeConsole();
  SetStdHandle(STD_INPUT_HANDLE, kept[0]);
  SetStdHandle(STD_OUTPUT_HANDLE, kept[1]);
  SetStdHandle(STD_ERROR_HANDLE, kept[2]);
  return lines;
}

}  // namespace quarvel::testing_support
#endif
