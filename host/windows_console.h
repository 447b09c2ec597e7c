// Inside the Windows host layer only: text for a console, which shows what
// WriteConsoleW gives it whatever its code page.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace quarvel::windows {

// The longest UTF-8 prefix of `text`, at most `limit` bytes, that ends on a
// character boundary (a sequence is never split between two writes).
inline std::size_t whole_characters(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end == 0 ? limit : end;
}

// Converted piece by piece on the stack, so that no heap is touched (the
// crash reporter writes through it too). False when the console refused.
inline bool write_console(HANDLE console, std::string_view text) {
  wchar_t wide[512];
  while (!text.empty()) {
    const std::size_t piece = whole_characters(text, 256);
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(piece), wide,
                                           static_cast<int>(sizeof(wide) / sizeof(wide[0])));
    DWORD written = 0;
    if (length <= 0 ||
        !WriteConsoleW(console, wide, static_cast<DWORD>(length), &written, nullptr)) {
      return false;
    }
    text.remove_prefix(piece);
  }
  return true;
}

inline bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace quarvel::windows
