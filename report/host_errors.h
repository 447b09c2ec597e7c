// The one form of a message about a file the host would not open, read or
// write: "Could not <verb> <path> (<why>)", after which the run stops; and
// the one form of a message about memory it would not give.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

enum class FileAction { open, read, write, create_directory };

// Reports the failure with the host's text for `error` and stops the run.
[[noreturn]] void stop_on_host_error(FileAction action, const std::string& path, int error);

// The same with the program's own explanation in place of the host's text.
[[noreturn]] void stop_on_file_failure(FileAction action, const std::string& path,
                                       std::string_view why);

// "<subject>: not enough memory to hold <what>": for an allocation that
// failed, after which the run ends with the failure status.
void report_out_of_memory(const std::string& subject, std::string_view what);
// Reports it and stops the run.
[[noreturn]] void stop_out_of_memory(const std::string& subject, std::string_view what);

}  // namespace quarvel
