#include "pack/replacing_output.h"

#include "support/host_errors.h"

namespace quarvel {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// Names tried for the temporary file before giving up: another run writing
// the same destination, or one that was killed, may hold the first ones.
constexpr int kTemporaryNames = 100;

constexpr const char* kTemporarySuffix = ".part";

}  // namespace

bool is_temporary_name(const std::string& destination_name, const std::string& name) {
  const std::string stem = destination_name + kTemporarySuffix;
  if (!name.starts_with(stem)) return false;
  // ".part", or ".partN" for the later attempts.
  return name.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

ReplacingOutput::ReplacingOutput(FileSystem& files, std::string destination)
    : files_(files), destination_(std::move(destination)) {
  int error = 0;
  for (int attempt = 0; attempt < kTemporaryNames; ++attempt) {
    temporary_ = destination_ + kTemporarySuffix + (attempt == 0 ? "" : std::to_string(attempt));
    HostResult<FileHandle> created = host::create_new_file(temporary_);
    if (created.ok()) {
      handle_ = created.value;
      buffer_.reserve(kBufferBytes);
      return;
    }
    error = created.error;
    if (error != host::error_exists()) break;
  }
  stop_on_host_error(FileAction::open, destination_, error);
}

ReplacingOutput::~ReplacingOutput() {
  if (committed_) return;
  if (handle_ >= 0) files_.close(handle_);
  host::remove_file(temporary_);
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
  const int rename_error = host::rename_file(temporary_, destination_);
  if (rename_error != 0) {
    stop_on_host_error(FileAction::write, destination_, rename_error);
  }
  committed_ = true;
}

void ReplacingOutput::stop_writing(int error) {
  stop_on_host_error(FileAction::write, destination_, error);
}

}  // namespace quarvel
