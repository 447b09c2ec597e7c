/*
 * Turns the writers' output calls into files at the host path made from the user's name. Writing
 * goes through a scoped handle.
 */
#include "programs/bmpcopy/user_output_files.h"

#include <string>

#include "base/run_status.h"
#include "host/scoped_file.h"
#include "names/native_path.h"
#include "report/messages.h"
#include "report/open_or_stop.h"

namespace quarvel {

void UserOutputFiles::write_file(const OutputName& name, std::initializer_list<Bytes> pieces) {
  const std::string host_path = host_path_from_user(name.joined());
  OpenedOutput opened = open_output_or_stop(files_, host_path);
  ScopedFile file(files_, opened.handle);
  write_pieces_and_close(files_, file, host_path, opened, pieces);
}

void UserOutputFiles::skip_output(const OutputName& name, std::string_view why) {
  const std::string shown = name.joined();
  const std::string reason(why);
  report("%s: %s\n", shown.c_str(), reason.c_str());
  // Stopping here keeps copy_bmp from going on to return success for an image that was never
  // written.
  stop_run(kStatusFailure);
}

}  // namespace quarvel
