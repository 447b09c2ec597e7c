/*
 * Starts the three programs by handing their build-defined paths to run_program, and evens out
 * host differences for the tests. peak_above_start_kib asks running_under_wine whether a baseline
 * must be subtracted, and measures that baseline with further runs.
 */
#include "tests/support_lib/run_program.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quarvel::testing_support {

// Binary mode keeps line endings as written. A file that cannot be opened also reads as empty.
std::string read_captured_stream(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProgramResult run_quarvel(const std::vector<std::string>& arguments,
                          const std::string& working_directory) {
  return run_program(QUARVEL_BINARY, arguments, working_directory);
}

ProgramResult run_quarvel_pack(const std::vector<std::string>& arguments,
                               const std::string& working_directory) {
  return run_program(QUARVEL_PACK_BINARY, arguments, working_directory);
}

ProgramResult run_quarvel_list(const std::vector<std::string>& arguments,
                               const std::string& working_directory) {
  return run_program(QUARVEL_LIST_BINARY, arguments, working_directory);
}

std::string as_shown(std::string text) {
#if defined(_WIN32)
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
#endif
  return text;
}

long peak_above_start_kib(const ProgramResult& result, const std::string& program) {
  if (!running_under_wine()) return result.peak_resident_kib;
  static std::mutex lock;
  static std::map<std::string, long> start_kib;
  long start = 0;
  {
    // Held during the measuring runs as well, so a second thread waits for the stored figure
    // instead of measuring again.
    const std::lock_guard<std::mutex> held(lock);
    const auto known = start_kib.find(program);
    if (known != start_kib.end()) {
      start = known->second;
    } else {
      // A run is read every few milliseconds, so one may be read before it
      // has loaded all it needs, or not at all: the most of a few runs.
      for (int tries = 0; tries < 3; ++tries) {
        // Peaks of 0, 17000 and 16800 give 17000. The parentheses keep a `max` macro from
        // windows.h from expanding.
        start = (std::max)(start, run_program(program, {"--version"}, ".").peak_resident_kib);
      }
      start_kib.emplace(program, start);
    }
  }
  return result.peak_resident_kib - start;
}

bool running_under_wine() {
#if defined(_WIN32)
  // This lookup adds no reference to the library, so nothing is released. Wine's ntdll exports
  // wine_get_version; Windows' own does not.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace quarvel::testing_support
