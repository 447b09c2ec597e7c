/*
 * Writes output files whole and ends the run when that fails: the user's name becomes a host path,
 * the file is opened, and the pieces go out in order before the result of the close is checked.
 */
#include "support/output_files.h"

#include "support/host_errors.h"
#include "support/messages.h"
#include "support/native_path.h"
#include "support/open_or_exit.h"
#include "support/run_status.h"

namespace quarvel {

void OutputFiles::report_failed_member(std::string_view prefix, std::uint32_t index) {
  report("%s: failed to extract entry %d\n", display_name(prefix).c_str(), static_cast<int>(index));
}

void write_pieces_and_close(FileSystem& files, ScopedFile& file, const std::string& host_path,
                            std::initializer_list<Bytes> pieces) {
  int error = 0;
  for (Bytes piece : pieces) {
    HostResult<std::size_t> written = files.write_all(file.get(), piece);
    if (!written.ok()) {
      error = written.error;
      break;
    }
  }
  // A failed close can be the first word of a failed write (deferred on some
  // file systems), so it counts as one.
  const int close_error = file.close();
  // The first error wins: a close that fails after a failed write does not replace the write's own
  // reason.
  if (error == 0) error = close_error;
  if (error != 0) stop_on_host_error(FileAction::write, host_path, error);
}

void UserOutputFiles::write_file(std::string_view name, std::initializer_list<Bytes> pieces) {
  const std::string host_path = host_path_from_user(name);
  ScopedFile file(files_, open_host_path_or_stop(files_, host_path, OpenMode::write));
  write_pieces_and_close(files_, file, host_path, pieces);
}

void UserOutputFiles::skip_output(std::string_view name, std::string_view why) {
  // Copied because %s needs a terminating zero, which a string_view does not promise.
  const std::string shown(name);
  const std::string reason(why);
  report("%s: %s\n", shown.c_str(), reason.c_str());
  stop_run(kStatusFailure);
}

}  // namespace quarvel
