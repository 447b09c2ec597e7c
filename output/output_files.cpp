/*
 * Writes output files in bounded pieces and turns a failed write or close into a stopped run. An
 * OutputWriter takes its writes in order, then one close; both failure paths meet in fail, which
 * does not return.
 */
#include "output/output_files.h"

#include <algorithm>
#include <utility>

#include "report/host_errors.h"
#include "report/messages.h"
#include "report/skip_reason.h"

namespace quarvel {

OutputWriter::OutputWriter(FileSystem& files, ScopedFile& file, const std::string& host_path,
                           bool removable, GuardedOutput guard, WriteListener* listener)
    : files_(files),
      file_(file),
      host_path_(host_path),
      listener_(listener),
      removable_(removable),
      guard_(std::move(guard)) {
  // A removable file that arrives without an active guard gets one here, before its first byte is
  // written.
  if (removable && !guard_.active()) guard_ = GuardedOutput(host_path, file.get());
}

void OutputWriter::write(Bytes bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    // 600 KiB goes out as 256, 256 and 88 KiB; an empty span writes nothing.
    const Bytes piece = bytes.subspan(done, std::min(bytes.size() - done, kMaxWriteBytes));
    const HostResult<std::size_t> written = files_.write_all(file_.get(), piece);
    if (!written.ok()) {
      // Closed before fail removes it, since Windows can refuse to delete a file still open.
      file_.close();
      fail(written.error);
    }
    done += piece.size();
    if (listener_ != nullptr) listener_->written(piece.size(), host_path_);
  }
}

void OutputWriter::close() {
  const int error = file_.close();
  if (error != 0) fail(error);
  guard_.release();
}

void OutputWriter::fail(int error) {
  // Removed before the guard is released, so the partial file stays covered until it is gone.
  if (removable_) files_.remove(host_path_);
  guard_.release();
  stop_on_host_error(FileAction::write, host_path_, error);
}

void OutputFiles::skip_output_short_of_memory(const OutputName& name) {
  skip_output(name, skip_phrase(SkipReason::image_too_large_for_memory));
}

void OutputFiles::report_failed_member(std::string_view prefix, std::uint32_t index) {
  report("%s: failed to extract entry %d\n", display_name(prefix).c_str(), static_cast<int>(index));
}

void write_pieces_and_close(FileSystem& files, ScopedFile& file, const std::string& host_path,
                            OpenedOutput& opened, std::initializer_list<Bytes> pieces,
                            WriteListener* listener) {
  // The guard moves out of `opened` into the writer, which releases it on success or failure.
  OutputWriter writer(files, file, host_path, opened.regular, std::move(opened.guard), listener);
  for (Bytes piece : pieces) writer.write(piece);
  writer.close();
}

}  // namespace quarvel
