// An output file that is written under a temporary name beside its
// destination and takes the destination's name only once it is whole, so
// that a refused, failed or interrupted run never leaves a half-written file
// there (and the destination may be a file the run is still reading), nor
// the temporary file beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "host/host.h"
#include "report/interruption.h"

namespace quarvel {

// Whether `name` is one of the names a ReplacingOutput for a destination
// called `destination_name` (last components both) writes under.
bool is_temporary_name(const std::string& destination_name, const std::string& name);

// Messages name the destination, the file the user asked for.
class ReplacingOutput {
 public:
  // Creates the temporary file; reports and stops the run when it cannot.
  ReplacingOutput(FileSystem& files, std::string destination);
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;
  // Removes the temporary file unless it was committed.
  ~ReplacingOutput();

  // Appends bytes; reports and stops the run when the host refuses.
  void write(Bytes bytes);
  // Closes the file and renames it over the destination.
  void commit();

 private:
  void flush();
  [[noreturn]] void stop_writing(int error);

  FileSystem& files_;
  std::string destination_;
  std::string temporary_;
  FileHandle handle_ = -1;
  std::vector<std::uint8_t> buffer_;
  bool committed_ = false;
  // Removes the temporary file when the run is interrupted.
  std::optional<GuardedOutput> guard_;
};

}  // namespace quarvel
