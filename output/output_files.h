// Where the program's output files go. Writers name a file and hand over its
// bytes; the implementation decides what the name becomes on the host, and
// reports and stops the run when the file cannot be created or written.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "host/host.h"
#include "host/scoped_file.h"
#include "output/output_name.h"
#include "report/interruption.h"
#include "report/open_or_stop.h"

namespace quarvel {

class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // Creates (or cuts to length zero) the file `name` and writes the pieces in
  // order. A name that may not be written is skipped with one line; a host
  // that refuses the file stops the run.
  virtual void write_file(const OutputName& name, std::initializer_list<Bytes> pieces) = 0;
  // Gives up on the output `name` for a reason of its own (`why`, a phrase):
  // one line, and the run ends with a failure status.
  virtual void skip_output(const OutputName& name, std::string_view why) = 0;
  // The memory to make the output `name` could not be had: skipped as "not
  // enough memory to convert the image". Outputs whose work can be done again
  // once other work has given its memory back may take the work back instead.
  virtual void skip_output_short_of_memory(const OutputName& name);
  // The outputs about to be written one after another, with their sizes:
  // outputs that can tell they will not fit on their file system stop the
  // run before the first is written ("Could not write FIRST (No space left
  // on device)"). Asked only when room_checked_for their bytes.
  struct PlannedOutput {
    OutputName name;
    std::uint64_t bytes = 0;
  };
  virtual void check_room_for(const std::vector<PlannedOutput>& outputs) {
    static_cast<void>(outputs);
  }
  // The name as the host shows it, for messages.
  virtual std::string display_name(std::string_view name) const { return std::string(name); }
  // Member `index` of the image set named after `prefix` could not be
  // converted: "%s: failed to extract entry %d", the prefix as the host shows
  // it. Outputs that only look at what a conversion would write (the packer)
  // keep quiet.
  virtual void report_failed_member(std::string_view prefix, std::uint32_t index);
};

// Outputs (or planned runs of outputs) of at least this size are measured
// against the free space of their file system before they are written, so
// that an archive of a few bytes cannot fill a disk before it stops. Smaller
// ones meet a full disk as they write: asking the host about every small file
// would cost a noticeable share of writing it.
inline constexpr std::uint64_t kRoomCheckBytes = std::uint64_t{1} << 20;
inline bool room_checked_for(std::uint64_t bytes) {
  return bytes >= kRoomCheckBytes;
}

// The most bytes handed to the host in one write. A file written in one call
// of many megabytes makes some kernels back it with very large page-cache
// pages, which are slow to fault in; pieces of this size cost nothing else.
inline constexpr std::size_t kMaxWriteBytes = std::size_t{256} << 10;

// Told of every piece an OutputWriter has written, on the writing thread.
class WriteListener {
 public:
  virtual void written(std::size_t bytes, const std::string& host_path) = 0;

 protected:
  ~WriteListener() = default;
};

// Writes one file opened for writing under `host_path`, in pieces of at most
// kMaxWriteBytes: "Could not write %s (%s)" and a stopped run when the host
// refuses. The file is closed then, and a plain file (`removable`) removed,
// so that no part-written file looks like a good one; the same happens when
// the run is interrupted while it is written (`guard`, when the file was
// created guarded, else from now on).
class OutputWriter {
 public:
  OutputWriter(FileSystem& files, ScopedFile& file, const std::string& host_path, bool removable,
               GuardedOutput guard, WriteListener* listener = nullptr);
  void write(Bytes bytes);
  // A failed close can be the first word of a failed write (deferred on some
  // file systems), so it counts as one.
  void close();

 private:
  [[noreturn]] void fail(int error);

  FileSystem& files_;
  ScopedFile& file_;
  const std::string& host_path_;
  WriteListener* listener_;
  bool removable_;
  GuardedOutput guard_;
};

// Writes the pieces to `opened`, a file opened for writing under `host_path`
// and held by `file`, and closes it, as OutputWriter does.
void write_pieces_and_close(FileSystem& files, ScopedFile& file, const std::string& host_path,
                            OpenedOutput& opened, std::initializer_list<Bytes> pieces,
                            WriteListener* listener = nullptr);

}  // namespace quarvel
