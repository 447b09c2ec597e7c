// POSIX implementation of the host layer.
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/directory_calls.h"
#include "host/host.h"

namespace quarvel {
namespace {

// AT_FDCWD makes the *at calls resolve a relative path from the working directory, so the variants
// with and without a base can share one implementation. An absolute path ignores the base.
int base_of(DirectoryHandle base) {
  return base == kNoDirectory ? AT_FDCWD : base;
}

// A handle that only names the directory where the system has one (it needs
// no right to read the directory's list); a plain read-only open elsewhere.
#if defined(O_PATH)
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

class PosixFileSystem final : public host::DirectoryCallsFileSystem {
 public:
  HostResult<FileHandle> open_for_reading(const std::string& path) override {
    // Without O_NONBLOCK a FIFO's open waits for a writer, perhaps for ever,
    // before the caller could see what it is. Reads then block as usual.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {-1, errno};
    // F_SETFL replaces the status flags and ignores the access mode, so passing O_RDONLY alone
    // clears O_NONBLOCK.
    if (::fcntl(fd, F_SETFL, O_RDONLY) != 0) {
      // Saved first because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return {-1, error};
    }
    return {fd, 0};
  }

  HostResult<FileHandle> open_in_place(const std::string& path) override {
    // O_NOFOLLOW fails with ELOOP at a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {-1, errno};
    return {fd, 0};
  }

  // There is no O_TRUNC, so an existing file keeps its contents until truncate is called. The mode
  // matters only when the file is created, and the umask then narrows it.
  HostResult<FileHandle> open_for_writing(const std::string& path, FileMode mode) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return {-1, errno};
    return {fd, 0};
  }

  HostResult<FileHandle> create_new(const std::string& path, FileMode mode) override {
    return create_new_in(kNoDirectory, path, mode);
  }

  HostResult<FileHandle> create_new_in(DirectoryHandle base, const std::string& path,
                                       FileMode mode) override {
    // O_EXCL makes the check and the creation one step: an existing name, even a dangling symbolic
    // link, fails with EEXIST.
    const int fd = ::openat(base_of(base), path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            static_cast<mode_t>(mode));
    if (fd < 0) return {-1, errno};
    return {fd, 0};
  }

  HostResult<FileStatus> status(FileHandle file) override {
    struct stat status {};
    if (::fstat(file, &status) != 0) return {{}, errno};
    FileStatus result;
    result.length = static_cast<std::uint64_t>(status.st_size);
    result.identity = {static_cast<std::uint64_t>(status.st_dev),
                       static_cast<std::uint64_t>(status.st_ino)};
    result.regular = S_ISREG(status.st_mode);
    result.block_device = S_ISBLK(status.st_mode);
    if (result.block_device) {
      // A device's status gives no size; its end does.
      const off_t end = ::lseek(file, 0, SEEK_END);
      // The seek leaves the descriptor's offset at the device's end. read_at is unaffected because
      // it passes its own position, but write_all starts from the current offset.
      if (end < 0) return {{}, errno};
      result.length = static_cast<std::uint64_t>(end);
    }
    return {result, 0};
  }

  HostResult<FileIdentity> identity_of(const std::string& path) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {{}, errno};
    return {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
            0};
  }

  // A size is reported only for a regular file with a single link: removing one of several names
  // frees nothing, and a symbolic link does not hold its target's data. Failure also gives 0.
  std::uint64_t room_held_by(const std::string& path) override {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
      return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
  }

  int truncate(FileHandle file) override { return ::ftruncate(file, 0) == 0 ? 0 : errno; }

  // Loops until the buffer is full, the file ends or an error occurs, so a count below out.size()
  // with error 0 means the end was reached. A 2.5 GiB buffer takes at least three reads, of 1, 1
  // and 0.5 GiB. pread leaves the shared file offset alone.
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t position,
                                  std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      // Large reads are split: some kernels cap a single read near 2 GiB.
      std::size_t chunk = std::min<std::size_t>(out.size() - done, std::size_t{1} << 30);
      ssize_t got = ::pread(file, out.data() + done, chunk, static_cast<off_t>(position + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        return {done, errno};
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return {done, 0};
  }

  // Writes at the descriptor's current offset and moves it on, so successive calls append one
  // after another. On failure the value still says how many bytes went out before the error.
  HostResult<std::size_t> write_all(FileHandle file, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      std::size_t chunk = std::min<std::size_t>(data.size() - done, std::size_t{1} << 30);
      ssize_t put = ::write(file, data.data() + done, chunk);
      if (put < 0) {
        if (errno == EINTR) continue;
        return {done, errno};
      }
      // A write that takes nothing sets no errno, and retrying it could loop for ever, so it is
      // reported as a full device.
      if (put == 0) return {done, ENOSPC};
      done += static_cast<std::size_t>(put);
    }
    return {done, 0};
  }

  // Not repeated on EINTR: Linux has already released the descriptor by then, and a second close
  // could hit one that another thread has just opened.
  int close(FileHandle file) override { return ::close(file) == 0 ? 0 : errno; }

  int make_directory(const std::string& path, FileMode mode) override {
    return make_directory_in(kNoDirectory, path, mode);
  }

  // Creates only the last component: a missing parent gives ENOENT and an existing name EEXIST.
  int make_directory_in(DirectoryHandle base, const std::string& path, FileMode mode) override {
    return ::mkdirat(base_of(base), path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  }

  // The reason for a failure is not returned. Callers must check for kNoDirectory before using the
  // result as a base, since base_of would turn it into the working directory.
  DirectoryHandle open_directory(DirectoryHandle base, const std::string& path) override {
    const int fd = ::openat(base_of(base), path.c_str(), kDirectoryFlags);
    return fd < 0 ? kNoDirectory : fd;
  }

  void close_directory(DirectoryHandle directory) override { ::close(directory); }

  // std::remove also takes an empty directory, whereas remove_name leaves directories in place.
  int remove(const std::string& path) override {
    return std::remove(path.c_str()) == 0 ? 0 : errno;
  }

  int remove_name(const std::string& path) override {
    if (::unlink(path.c_str()) == 0) return 0;
    // POSIX lets a directory refuse with EPERM.
    struct stat status {};
    // Only EPERM is ambiguous, since it can also mean that the removal itself was refused. lstat
    // settles it, so that a directory comes back as EISDIR whichever code the system chose.
    if (errno == EPERM && ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      return EISDIR;
    }
    return errno;
  }

  std::optional<std::uint64_t> free_space(const std::string& directory) override {
    struct statvfs figures {};
    // A file system that gives no size (some virtual ones) tells nothing.
    if (::statvfs(directory.c_str(), &figures) != 0 || figures.f_blocks == 0) return std::nullopt;
    // The blocks kept back for the superuser are the superuser's to use.
    const std::uint64_t blocks = ::geteuid() == 0 ? figures.f_bfree : figures.f_bavail;
    // Block counts are in units of f_frsize, not f_bsize: 1000 blocks of 4096 bytes give
    // 4,096,000.
    return blocks * figures.f_frsize;
  }
};

}  // namespace

namespace host {

// Built on the first call and shared by all later ones. The object has no data members of its own,
// so the descriptors passed in carry the state.
FileSystem& file_system() {
  static PosixFileSystem instance;
  return instance;
}

// This is the soft limit, the one open enforces. An unknown or unlimited one becomes 1,048,576, so
// callers always get a finite number to plan with.
std::size_t open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::size_t{1} << 20;
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

// The working directory belongs to the whole process, so this changes what each relative path
// means, including those resolved through kNoDirectory.
int change_directory(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? 0 : errno;
}

unsigned available_cores() {
#if defined(__linux__)
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // The affinity mask counts the cores this process may run on: pinned to 2 of 8, it gets 2. The
  // call fails when the kernel's mask does not fit cpu_set_t, and the general count below is used
  // instead.
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
#endif
  const unsigned cores_online = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 for unknown, so the result is kept at 1 or more.
  return cores_online > 0 ? cores_online : 1;
}
bool error_stream_is_terminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

// 0 means that the width is unknown: the stream is no terminal, or the terminal reports no size.
int error_stream_columns() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::uint64_t steady_nanoseconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying so that a 32-bit time_t cannot overflow: 2 s and 5 ns give
  // 2,000,000,005. The clock's starting point is arbitrary, so only differences between two
  // readings mean anything.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

bool converts_cygwin_paths() {
  return false;
}
NameRules name_rules() {
  return NameRules::posix;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace host
}  // namespace quarvel
