// Where the program's output files go. Writers name a file and hand over its
// bytes; the implementation decides what the name becomes on the host and
// reports, then stops the run, when the file cannot be created or written.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "support/bytes.h"
#include "support/host/host.h"

namespace quarvel {

class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // Creates (or cuts to length zero) the file `name` and writes the pieces in
  // order. Does not return on failure.
  virtual void write_file(std::string_view name, std::initializer_list<Bytes> pieces) = 0;
  // The name as the host shows it, for messages.
  virtual std::string display_name(std::string_view name) const { return std::string(name); }
};

// Writes a whole file under a host path: "Could not open %s (%s)" or
// "Could not write %s (%s)" and a stopped run when the host refuses.
void write_whole_file(FileSystem& files, const std::string& host_path,
                      std::initializer_list<Bytes> pieces);

// Output files named as the user names them (command-line tools).
class UserOutputFiles final : public OutputFiles {
 public:
  explicit UserOutputFiles(FileSystem& files) : files_(files) {}
  void write_file(std::string_view name, std::initializer_list<Bytes> pieces) override;

 private:
  FileSystem& files_;
};

}  // namespace quarvel
