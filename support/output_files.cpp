#include "support/output_files.h"

#include "support/messages.h"
#include "support/native_path.h"
#include "support/open_or_exit.h"
#include "support/run_status.h"
#include "support/scoped_file.h"

namespace quarvel {

void write_whole_file(FileSystem& files, const std::string& host_path,
                      std::initializer_list<Bytes> pieces) {
  ScopedFile file(files, open_host_path_or_stop(files, host_path, OpenMode::write));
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
  int close_error = file.close();
  if (error == 0) error = close_error;
  if (error != 0) {
    report("Could not write %s (%s)\n", host_path.c_str(), host::error_text(error).c_str());
    stop_run(kStatusFailure);
  }
}

void UserOutputFiles::write_file(std::string_view name, std::initializer_list<Bytes> pieces) {
  write_whole_file(files_, host_path_from_user(name), pieces);
}

}  // namespace quarvel
