// A request from outside to stop (Ctrl-C, SIGTERM, SIGHUP; a console's
// control events on Windows) ends the run as it always would, but first
// removes the files being written, which would otherwise be left part-written
// looking like good ones, and says so in one line.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#include "host/host.h"

namespace quarvel {

// Installs the handlers of the shipped programs, once, at start-up: the
// host's for signals and console events, and the messages' for a write to
// standard output that failed for a closed pipe (Windows, or SIGPIPE
// ignored), which removes the files being written, as on SIGPIPE, and ends
// the process with the failure status.
void remove_outputs_on_interruption();

// A file being written, from when it was created or cut until it is whole
// (or its owner removed it): removed when the run is interrupted meanwhile.
// The table of them is made before the run, so that a signal handler needs
// no memory; a path too long for it is not guarded.
class GuardedOutput {
 public:
  // At most this many at once: one for each extraction worker and the
  // packer's temporary file, with room to spare.
  static constexpr std::size_t kSlots = 72;
  static constexpr std::size_t kPathBytes = 4224;

  // Guards nothing (yet).
  GuardedOutput() = default;
  // Guards a file that exists already: one opened, not created here.
  GuardedOutput(const std::string& path, FileHandle file);
  ~GuardedOutput() { release(); }
  GuardedOutput(GuardedOutput&& other) noexcept : slot_(other.slot_) { other.slot_ = kNone; }
  GuardedOutput& operator=(GuardedOutput&& other) noexcept;
  GuardedOutput(const GuardedOutput&) = delete;
  GuardedOutput& operator=(const GuardedOutput&) = delete;

  // Creates the file `path` by `create()`, which returns its handle or the
  // host's error, and guards it from the instant it exists: a request to stop
  // that comes meanwhile waits for the creation and then removes the file,
  // with those of the `made_levels` innermost directories of `path` (the
  // ones made for it) that are left empty. `create` must not allocate: the
  // request may be waiting for it on a thread that holds the heap's lock.
  template <typename Create>
  HostResult<FileHandle> create(const std::string& path, std::size_t made_levels, Create&& create) {
    return create_by(path, made_levels, &call<std::remove_reference_t<Create>>, &create);
  }

  // Whether a file is guarded (not one whose path is too long).
  bool active() const { return slot_ != kNone; }
  // The file is whole, or removed by its owner: no longer the handler's.
  void release();

 private:
  using Creator = HostResult<FileHandle> (*)(const void* context);
  template <typename Create>
  static HostResult<FileHandle> call(const void* context) {
    return (*static_cast<const Create*>(context))();
  }
  HostResult<FileHandle> create_by(const std::string& path, std::size_t made_levels,
                                   Creator creator, const void* context);

  static constexpr std::size_t kNone = kSlots;
  std::size_t slot_ = kNone;
};

}  // namespace quarvel
