#include "pack/replacing_output.h"

#include "output/output_files.h"
#include "report/host_errors.h"

namespace quarvel {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

constexpr const char* kTemporarySuffix = ".part";

}  // namespace

bool is_temporary_name(const std::string& destination_name, const std::string& name) {
  const std::string stem = destination_name + kTemporarySuffix;
  if (!name.starts_with(stem)) return false;
  // ".part", or ".partN" as earlier versions named further attempts.
  return name.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

ReplacingOutput::ReplacingOutput(FileSystem& files, std::string destination)
    : files_(files),
      destination_(std::move(destination)),
      temporary_(destination_ + kTemporarySuffix) {
  // A file that is replaced keeps its mode; a new one gets the usual.
  const HostResult<FileMode> kept = host::file_mode(destination_);
  const FileMode mode = kept.ok() ? kept.value : kNewFileMode;
  // Guarded from the instant it exists.
  const auto create = [&] { return host::create_new_file(temporary_, mode); };
  HostResult<FileHandle> created = guard_.emplace().create(temporary_, 0, create);
  if (!created.ok() && created.error == host::error_exists()) {
    // Left behind by a run that was killed, which nothing will finish: one
    // temporary name is reused, so they never pile up.
    const int removed = host::remove_file(temporary_);
    created =
        removed == 0 ? guard_->create(temporary_, 0, create) : HostResult<FileHandle>{-1, removed};
  }
  if (!created.ok()) stop_on_host_error(FileAction::open, destination_, created.error);
  handle_ = created.value;
  // The umask narrowed the mode at creation. Keeping it is a courtesy: a
  // file system that keeps no modes does not stop the run.
  if (kept.ok()) static_cast<void>(host::set_file_mode(handle_, kept.value));
  buffer_.reserve(kBufferBytes);
}

ReplacingOutput::~ReplacingOutput() {
  if (committed_) return;
  if (handle_ >= 0) files_.close(handle_);
  host::remove_file(temporary_);
  guard_.reset();
}

void ReplacingOutput::write(Bytes bytes) {
  if (bytes.size() >= kBufferBytes) {
    flush();
    HostResult<std::size_t> written = files_.write_all(handle_, bytes);
    if (!written.ok()) stop_writing(written.error);
    return;
  }
  if (buffer_.size() + bytes.size() > kBufferBytes) flush();
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void ReplacingOutput::flush() {
  if (buffer_.empty()) return;
  HostResult<std::size_t> written = files_.write_all(handle_, buffer_);
  if (!written.ok()) stop_writing(written.error);
  buffer_.clear();
}

void ReplacingOutput::commit() {
  flush();
  // A failed close can be the first word of a failed write.
  const int close_error = files_.close(handle_);
  handle_ = -1;
  if (close_error != 0) stop_writing(close_error);
  // The rename is the moment the run is done: a request to stop that comes
  // during it waits, and then finds either the old destination (and ends
  // the run as a failure) or the new one, which nothing is to stop.
  host::hold_stop_requests();
  const int rename_error = host::rename_file(temporary_, destination_);
  if (rename_error != 0) {
    host::release_stop_requests();
    stop_on_host_error(FileAction::write, destination_, rename_error);
  }
  committed_ = true;
  guard_.reset();
  host::drop_stop_requests();
}

void ReplacingOutput::stop_writing(int error) {
  stop_on_host_error(FileAction::write, destination_, error);
}

}  // namespace quarvel
