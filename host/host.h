// The one door to the operating system. Everything the program does with
// files goes through a FileSystem; the host's own implementation lives in one
// source file per platform, and nothing else includes a platform header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// Result of a file call: a value, or the host's error number (errno style).
template <typename T>
struct HostResult {
  T value{};
  int error = 0;
  bool ok() const { return error == 0; }
};

using FileHandle = int;

// A directory held open, so that what lies inside it is reached by a path
// relative to it and the system does not walk the directory's own path again
// (files deep in a tree then cost what their depth costs once). A file system
// without such handles hands out none: its callers name everything by the
// whole path, with kNoDirectory as the base.
using DirectoryHandle = int;
inline constexpr DirectoryHandle kNoDirectory = -1;

namespace host {
// The error of a directory handle the file system did not hand out.
int error_bad_handle();
}  // namespace host

// Permission bits for a file or directory being created (POSIX style: 0666,
// 0777), less the process's umask where the host has one. A Windows host
// keeps only whether the owner may write.
using FileMode = unsigned;

// What tells one file from another on its machine: the device (or volume) and
// the file's number on it. Two names of one file, hard or symbolic links
// included, have the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  std::uint64_t length = 0;
  FileIdentity identity;
  bool regular = false;  // a plain file, not a device, pipe or directory
  // A disk or a partition, whose length is that of the device.
  bool block_device = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading.
  virtual HostResult<FileHandle> open_for_reading(const std::string& path) = 0;
  // Opens a file for writing, creating it with `mode` when it is absent. An
  // existing file keeps its bytes and its mode until `truncate`: the caller
  // looks at what it opened before destroying anything.
  virtual HostResult<FileHandle> open_for_writing(const std::string& path, FileMode mode) = 0;
  // Opens an existing file for reading as its name stands: a symbolic link
  // there (a reparse point on Windows) is not followed but refused with
  // host::error_is_a_link(), and a pipe or a device is opened without waiting
  // for the other end. The caller looks at what it opened before reading.
  virtual HostResult<FileHandle> open_in_place(const std::string& path) {
    return open_for_reading(path);
  }
  // Creates a file that does not exist yet, open for writing; fails when
  // anything stands at the path (or for any reason open_for_writing would).
  // A file just created needs no look at what it is.
  virtual HostResult<FileHandle> create_new(const std::string& path, FileMode mode) = 0;
  virtual HostResult<FileStatus> status(FileHandle file) = 0;
  // Which file `path` leads to, links followed. Opens it where the host has
  // no other way; a POSIX host does not, since opening a pipe would wait.
  virtual HostResult<FileIdentity> identity_of(const std::string& path) {
    const HostResult<FileHandle> opened = open_for_reading(path);
    if (!opened.ok()) return {{}, opened.error};
    const HostResult<FileStatus> found = status(opened.value);
    close(opened.value);
    return {found.value.identity, found.error};
  }
  // The room that replacing what stands at `path` gives back: the length of
  // a plain file that no other name holds, else 0. A POSIX host looks at the
  // name itself (never what a link leads to) and opens nothing (a pipe would
  // wait); elsewhere the file is opened.
  virtual std::uint64_t room_held_by(const std::string& path) {
    const HostResult<FileHandle> opened = open_for_reading(path);
    if (!opened.ok()) return 0;
    const HostResult<FileStatus> found = status(opened.value);
    close(opened.value);
    return found.ok() && found.value.regular ? found.value.length : 0;
  }
  // Cuts a file open for writing to length zero.
  virtual int truncate(FileHandle file) = 0;
  // Reads up to out.size() bytes at an absolute position; fewer only at the
  // end of the file or on error.
  virtual HostResult<std::size_t> read_at(FileHandle file, std::uint64_t position,
                                          std::span<std::uint8_t> out) = 0;
  // Writes all of data at the current position, or reports why it could not.
  virtual HostResult<std::size_t> write_all(FileHandle file,
                                            std::span<const std::uint8_t> data) = 0;
  virtual int close(FileHandle file) = 0;
  // Creates one directory; failures (it exists already, among them) are the
  // caller's to ignore.
  virtual int make_directory(const std::string& path, FileMode mode) = 0;
  // Removes a file, or a directory that is empty.
  virtual int remove(const std::string& path) = 0;
  // Removes the name `path` itself, whatever it names but a directory (a
  // file, a link, a pipe): a file's other names keep it. EISDIR for a
  // directory.
  virtual int remove_name(const std::string& path) = 0;

  // Opens the directory at `path` below `base` (the working directory for
  // kNoDirectory); kNoDirectory when it cannot, for any reason: the caller
  // then goes on by whole paths, which report the reason.
  virtual DirectoryHandle open_directory(DirectoryHandle base, const std::string& path) {
    (void)base;
    (void)path;
    return kNoDirectory;
  }
  virtual void close_directory(DirectoryHandle directory) { (void)directory; }
  // make_directory and create_new for `path` below `base`.
  virtual int make_directory_in(DirectoryHandle base, const std::string& path, FileMode mode) {
    return base == kNoDirectory ? make_directory(path, mode) : host::error_bad_handle();
  }
  virtual HostResult<FileHandle> create_new_in(DirectoryHandle base, const std::string& path,
                                               FileMode mode) {
    if (base != kNoDirectory) return {-1, host::error_bad_handle()};
    return create_new(path, mode);
  }
  // The bytes that may still be written to the file system holding the
  // directory `directory`, or nothing when it cannot be told.
  virtual std::optional<std::uint64_t> free_space(const std::string& directory) {
    static_cast<void>(directory);
    return std::nullopt;
  }
};

namespace host {

// The real file system of the machine the program runs on.
FileSystem& file_system();

// The system's text for an error number.
std::string error_text(int error);

// The error of a directory that exists already, and of a file system that is
// full.
int error_exists();
int error_no_space();
// The error of an open that found a symbolic link where it wants the file.
int error_is_a_link();

// What an error says the process ran short of, when it is something other
// work of the same process may be holding at that moment: memory, open files
// (the process's or the system's limit), space on a file system (or a quota).
enum class Shortage { none, memory, descriptors, space };
Shortage shortage_of(int error);

// How many more files the process could open now, counted up to `at_most`:
// under a small limit of open files (ulimit -n) a run starts fewer workers.
std::size_t spare_descriptors(std::size_t at_most);

// Called before the extraction pipeline starts its threads. Under a limit of
// the address space (ulimit -v) a thread costs what it reserves rather than
// what it uses: glibc reserves 64 MiB for each thread's memory arena and a
// stack as large as the stack limit (often 8 MiB). Under such a limit the
// process keeps to one arena and gives its threads stacks of kThreadStackBytes,
// so that the threads leave the memory to the work.
inline constexpr std::size_t kThreadStackBytes = std::size_t{2} << 20;
void economise_thread_reservations();

// How many files the process may hold open at once (a large number where the
// host sets no limit of its own).
std::size_t open_file_limit();

// Makes `path` the process's working directory: 0, or the error number.
int change_directory(const std::string& path);

// The processor cores this process may run on (at least 1): those of its
// affinity mask where the host has one, so a run pinned to two cores uses two.
unsigned available_cores();

// Whether paths from the user and output names are converted from the Cygwin
// forms (a Windows host).
bool converts_cygwin_paths();

// Which names the host's file system refuses or treats as something other
// than a file (Windows: device names, reserved characters, trailing dots and
// spaces), and how a name that is no CP932 reaches it.
enum class NameRules { posix, windows };
NameRules name_rules();

// The program's arguments in UTF-8 where the host has a wide-character
// command line (Windows), as the run-time passed them elsewhere.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Crash reporting. Every processor fault, however it arrives (raised by the
// processor or sent by another process), is handed to `on_fault` with its
// exception code and the address of the faulting instruction where the host
// tells it (0 where it does not), on a stack of its own so that a stack
// overflow is reported too. `on_fault` must not return.
using FaultHandler = void (*)(std::uint32_t code, std::uintptr_t address);
void install_fault_handlers(FaultHandler on_fault);

// Inside a terminate handler: the address of the throw that nothing caught,
// or 0 where it cannot be told.
std::uintptr_t uncaught_throw_address();

// Writes all of text to the standard error descriptor, past partial writes and
// interruptions; safe inside a fault handler.
void write_error_stream(std::string_view text);

// Writes text to the standard output stream: on a console as the characters
// it holds, whatever the console's code page (Windows), elsewhere its UTF-8
// bytes through the C stream, whose errors ferror(stdout) then tells.
void write_output_stream(std::string_view text);

// How the process meets its console: how many processes share it (0 without
// one, and on a POSIX host) and whether the standard streams are that
// console rather than files or pipes. A Windows program that Explorer starts
// gets a console of its own, which closes with it.
struct ConsoleStart {
  std::size_t processes_on_console = 0;
  bool input_is_console = false;
  bool output_is_console = false;
  bool error_is_console = false;
};
ConsoleStart console_start();

// Waits until a key is pressed on the console of the standard input (at
// once when there is none or it cannot be read).
void wait_for_key();

// The absolute form of a path, as the file system resolves it against the
// working directory (the path itself when it cannot be told).
std::string absolute_path(const std::string& path);

// The standard error stream as a person sees it: whether it is a terminal,
// and its width in columns (0 when the host cannot tell).
bool error_stream_is_terminal();
int error_stream_columns();

// A clock that never goes back, in nanoseconds from an arbitrary start; for
// pacing what a person watches, never for the results.
std::uint64_t steady_nanoseconds();

// Requests from outside to stop: SIGINT, SIGTERM and SIGHUP on a POSIX host
// (each left alone when the program was started with it ignored, as nohup
// and background jobs do), a console's control events on Windows. The first
// request calls `on_stop` with its name ("SIGINT", "Ctrl-C"), inside a
// signal handler or the console's thread for it, so it may only make calls
// that are safe there; the process then ends as the request would have ended
// it (the signal's default action re-raised; on Windows the status of a
// console program that Ctrl-C ended). Requests that come meanwhile wait for
// it, and so does a run that ends on its own meanwhile.
// A closed standard output (SIGPIPE; left alone when ignored) calls
// `on_output_closed` in the same way and ends the process as SIGPIPE does.
using StopHandler = void (*)(const char* request);
void install_stop_handlers(StopHandler on_stop, StopHandler on_output_closed);

// For a stop found outside a handler (a write that failed for a closed
// pipe): whether the caller is to end the process, the requests' handlers
// held off. False once the requests were dropped; waits for the end when
// another request is ending the process already.
bool claim_stop();

// Right after a write to a standard stream failed: whether it failed because
// nothing reads the pipe any more.
bool write_failed_for_closed_pipe();

// Around a step that must either happen whole or not at all as far as the
// user can tell (the rename that replaces a file): requests that come
// between hold and release wait for it. Released, the first of them then
// stops the process as it would have; dropped (the step did what the run
// was for), they and every later request are let go, and the run ends as
// it would have without them.
void hold_stop_requests();
void release_stop_requests();
void drop_stop_requests();

// For a thread that found the process being stopped: waits for its end.
[[noreturn]] void await_stop();

// Removes a file being written, open as `file`, for `on_stop`: safe in a
// signal handler. (Windows cannot remove a file that is open: the handle is
// closed first.)
void remove_for_stop(const char* path, FileHandle file);
// Removes an empty directory for `on_stop`: safe in a signal handler.
void remove_directory_for_stop(const char* path);

// Around the few calls that create a file the stop handler does not know of
// yet: a request to stop is not handled on the calling thread in between (a
// POSIX host blocks the stop signals there; a Windows host handles requests
// on a thread of its own), so that the handler, on whichever thread, can wait
// for the creation to end. Not nested.
void mask_stop_requests_here();
void unmask_stop_requests_here();

// A write past the process's file-size limit fails ("File too large")
// instead of ending the process with a signal.
void ignore_file_size_signal();

// Ends the process with a status at once: no exit handlers, no static
// destructors, no flushing of streams.
[[noreturn]] void exit_now(int status);

// Walking a tree the user gave and replacing an output only once it is whole
// (the packer's needs). Kinds are those of the names themselves: a symbolic
// link is `other`, never what it points to.
enum class FileKind { missing, regular, directory, other };
FileKind file_kind(const std::string& path);
// Which file or directory a path names (links followed).
HostResult<FileIdentity> path_identity(const std::string& path);
struct DirectoryItem {
  std::string name;
  FileKind kind = FileKind::other;
  // Of a regular file: which file the name itself is.
  FileIdentity identity;
  // Why the kind could not be told (`missing`): the name may have gone, or
  // the directory may be listed but not searched.
  int error = 0;
};
// The items of a directory but "." and "..", in no particular order.
HostResult<std::vector<DirectoryItem>> list_directory(const std::string& path);
// Creates a file that does not exist yet, for writing, with `mode`; an
// existing one is an error.
HostResult<FileHandle> create_new_file(const std::string& path, FileMode mode);
// The permission bits of the file at `path` (links followed), and gives an
// open file exactly `mode`, whatever the umask. A Windows file has no such
// bits beyond its read-only attribute, which a file being written cannot
// carry: there the mode reads as 0666 and setting it changes nothing.
HostResult<FileMode> file_mode(const std::string& path);
int set_file_mode(FileHandle file, FileMode mode);
// Gives `from` the name `to` in one step, replacing a file called `to`.
int rename_file(const std::string& from, const std::string& to);
int remove_file(const std::string& path);

}  // namespace host
}  // namespace quarvel
