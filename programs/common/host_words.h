// The words of the help texts that differ by host: how names reach the file
// system, how a shell shows the failure statuses, where the guide is.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

struct HostWords {
  // "UTF-8" on POSIX hosts, "UTF-16" on Windows.
  const char* names_written;
  // The statuses -1 and -2 as a shell shows them: 255 and 254, or as
  // %ERRORLEVEL% shows them on Windows.
  const char* failure_status;
  const char* fault_status;
  // Whether the host has manual pages (the Windows programs come with a
  // README instead).
  bool manual_pages;
};

HostWords host_words();

// `text` with its placeholders in `words`: {names}, {failure}, {fault}, and
// {guide:PROGRAM} for where PROGRAM is described whole (PROGRAM(1), or
// README.txt).
std::string in_host_words(std::string_view text, const HostWords& words);

}  // namespace quarvel
