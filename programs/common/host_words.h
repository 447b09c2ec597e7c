// The words of the help texts that differ by host: how names reach the file
// system, how a shell shows the failure statuses, where the guide is.
#pragma once

#include <string>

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
  // Where the whole description is: the manual page, or the README that
  // comes with the Windows programs.
  std::string guide_of(const char* program) const;
};

HostWords host_words();

}  // namespace quarvel
