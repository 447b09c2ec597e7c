#include "tests/support_lib/run_program.h"

#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quarvel::testing_support {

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

bool running_under_wine() {
#if defined(_WIN32)
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace quarvel::testing_support
