#include "programs/bmpcopy/bmp_file_reading.h"

#include <limits>
#include <memory>
#include <new>
#include <string>

#include "base/run_status.h"
#include "host/scoped_file.h"
#include "names/native_path.h"
#include "report/host_errors.h"
#include "report/messages.h"
#include "report/open_or_stop.h"

namespace quarvel {

void read_bmp(FileSystem& files, std::string_view name, ImageRead& image, std::uint32_t flags,
              std::uint32_t* palette_count, std::uint32_t* palette) {
  // Messages name the file as the caller passed it.
  const std::string shown(name);
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  {
    ScopedFile file(files, open_for_reading_or_stop(files, host_path_from_user(name)));
    const HostResult<FileStatus> status = files.status(file.get());
    if (!status.ok()) stop_on_host_error(FileAction::read, shown, status.error);
    const std::uint64_t length = status.value.length;
    // The whole file is read, whatever its headers claim: they are only
    // believed once the bytes they describe are known to be there.
    if (length > std::numeric_limits<std::size_t>::max()) {
      report("%s: file too large to read\n", shown.c_str());
      stop_run(kStatusFailure);
    }
    size = static_cast<std::size_t>(length);
    bytes.reset(new (std::nothrow) std::uint8_t[size]);
    if (!bytes) {
      report("%s: not enough memory to read the file\n", shown.c_str());
      stop_run(kStatusFailure);
    }
    const HostResult<std::size_t> got =
        files.read_at(file.get(), 0, MutableBytes(bytes.get(), size));
    if (!got.ok()) stop_on_host_error(FileAction::read, shown, got.error);
    // A file that shrank while it was read is decoded as what was read.
    size = got.value;
  }

  const BmpDecodeResult result =
      decode_bmp(Bytes(bytes.get(), size), flags, image, palette_count, palette);
  if (!result.ok()) {
    report("%s: %s\n", shown.c_str(), bmp_problem_text(result).c_str());
    stop_run(kStatusFailure);
  }
}

}  // namespace quarvel
