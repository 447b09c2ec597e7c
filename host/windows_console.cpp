// Windows side of the console: standard output as characters, how the
// process was started, waiting for a key.
#include "host/windows_console.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/windows_paths.h"

namespace quarvel::host {

void write_output_stream(std::string_view text) {
  static const HANDLE console = [] {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    return windows::is_console(output) ? output : nullptr;
  }();
  if (console == nullptr) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return;
  }
  // Whatever went through the C stream before stands above it.
  std::fflush(stdout);
  windows::write_console(console, text);
}

ConsoleStart console_start() {
  ConsoleStart start;
  // The count comes back even when the list does not fit.
  DWORD processes[4];
  start.processes_on_console = GetConsoleProcessList(processes, 4);
  start.input_is_console = windows::is_console(GetStdHandle(STD_INPUT_HANDLE));
  start.output_is_console = windows::is_console(GetStdHandle(STD_OUTPUT_HANDLE));
  start.error_is_console = windows::is_console(GetStdHandle(STD_ERROR_HANDLE));
  return start;
}

void wait_for_key() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!windows::is_console(input)) return;
  // Keys pressed while the run went on do not close the window unseen.
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record{};
  DWORD got = 0;
  while (ReadConsoleInputW(input, &record, 1, &got) && got == 1) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    // Shift, Ctrl or Alt alone is no key a person presses to close.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) continue;
    return;
  }
}

std::string absolute_path(const std::string& path) {
  const std::wstring full = windows::full_path(windows::utf8_to_wide(path));
  return full.empty() ? path : windows::wide_to_utf8(full.c_str());
}

}  // namespace quarvel::host
