// POSIX implementation of the host layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/host/host.h"

namespace quarvel {
namespace {

// Each call returns errno as its error, or 0 on success. The class has no data members; the
// descriptors belong to the callers, who close them through close().
class PosixFileSystem final : public FileSystem {
 public:
  HostResult<FileHandle> open_for_reading(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {-1, errno};
    return {fd, 0};
  }

  HostResult<FileHandle> create_for_writing(const std::string& path) override {
    // O_TRUNC empties an existing file at once, before anything is written. O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return {-1, errno};
    return {fd, 0};
  }

  HostResult<std::uint64_t> file_length(FileHandle file) override {
    struct stat status {};
    if (::fstat(file, &status) != 0) return {0, errno};
    return {static_cast<std::uint64_t>(status.st_size), 0};
  }

  // Loops until `out` is full, the file ends or a read fails. A count below out.size() with error
  // 0 therefore means end of file; on failure the count says how much was read before it.
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t position,
                                  std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      // Large reads are split: some kernels cap a single read near 2 GiB.
      std::size_t chunk = std::min<std::size_t>(out.size() - done, std::size_t{1} << 30);
      // pread takes its own offset and leaves the descriptor's position alone, so calls don't
      // depend on each other's order.
      ssize_t got = ::pread(file, out.data() + done, chunk, static_cast<off_t>(position + done));
      if (got < 0) {
        // A signal came before any byte was transferred, so the same read is tried again.
        if (errno == EINTR) continue;
        return {done, errno};
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return {done, 0};
  }

  HostResult<std::size_t> write_all(FileHandle file, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      std::size_t chunk = std::min<std::size_t>(data.size() - done, std::size_t{1} << 30);
      ssize_t put = ::write(file, data.data() + done, chunk);
      if (put < 0) {
        if (errno == EINTR) continue;
        return {done, errno};
      }
      // The request is never empty here, so a write of 0 bytes made no progress; going on could
      // loop forever, and it is reported as a full disk.
      if (put == 0) return {done, ENOSPC};
      done += static_cast<std::size_t>(put);
    }
    return {done, 0};
  }

  int close(FileHandle file) override { return ::close(file) == 0 ? 0 : errno; }

  int make_directory(const std::string& path) override {
    // An existing directory is reported as EEXIST, and a missing parent as ENOENT, since only the
    // last component is created.
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
  }
};

}  // namespace

namespace host {

// Built on the first call and shared by all callers.
FileSystem& file_system() {
  static PosixFileSystem instance;
  return instance;
}

std::string error_text(int error) {
  return std::strerror(error);
}

int error_no_space() {
  return ENOSPC;
}
int error_name_too_long() {
  return ENAMETOOLONG;
}
int error_not_found() {
  return ENOENT;
}
int error_io() {
  return EIO;
}
int error_exists() {
  return EEXIST;
}
int error_not_a_directory() {
  return ENOTDIR;
}
int error_is_a_directory() {
  return EISDIR;
}
int error_permission_denied() {
  return EACCES;
}
int error_bad_handle() {
  return EBADF;
}

bool converts_cygwin_paths() {
  return false;
}
bool maps_archive_names() {
  return true;
}
NameRules name_rules() {
  return NameRules::posix;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace host
}  // namespace quarvel
