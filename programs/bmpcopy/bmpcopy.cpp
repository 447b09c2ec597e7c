// bmpcopy IN OUT [FLAGS]: reads a BMP file with the program's reader and
// writes what it delivered with the program's writer. It is how a person checks
// the reader on a file by hand, and how a fuzz finding is replayed as a real
// process. FLAGS is the reader's flag set (decimal, or hexadecimal after 0x).
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/checked_size.h"
#include "base/run_status.h"
#include "codecs/picture/bmp_layout.h"
#include "convert/bmp_writer.h"
#include "host/host.h"
#include "programs/bmpcopy/bmp_file_reading.h"
#include "programs/bmpcopy/packed_rows_writing.h"
#include "programs/bmpcopy/user_output_files.h"
#include "report/messages.h"

namespace quarvel {
namespace {

// The whole text as an unsigned 32-bit number, or nothing: no sign, no spaces,
// nothing after the digits.
std::optional<std::uint32_t> parse_flags(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int copy_bmp(std::string_view in, std::string_view out, std::uint32_t flags) {
  FileSystem& files = host::file_system();
  ImageRead image;
  std::array<std::uint32_t, kBmpMaxColourEntries> palette{};
  std::uint32_t palette_count = 0;
  read_bmp(files, in, image, flags, &palette_count, palette.data());

  // Expanded 8-bit images come in rows without fill bytes, which are filled
  // up whenever the rows are shorter than the padded ones.
  const std::uint64_t padded = *padded_stride(image.width, image.bytes_per_pixel);
  const bool indexed = image.bytes_per_pixel == 1;
  const Bytes pixels(image.pixels.get(), image.length);
  const std::uint32_t colours = indexed ? palette_count : 0;
  const std::uint32_t* table = indexed ? palette.data() : nullptr;
  UserOutputFiles output(files);
  if (image.stride < padded) {
    write_bmp_packed_rows(output, out, pixels, image.width, image.height, image.bytes_per_pixel,
                          colours, table);
  } else {
    write_bmp(output, out, pixels, image.width, image.height, image.bytes_per_pixel, colours,
              table);
  }
  return kStatusSuccess;
}

}  // namespace
}  // namespace quarvel

int main(int argc, char** argv) {
  using namespace quarvel;
  const std::vector<std::string> arguments = host::command_line_arguments(argc, argv);
  std::optional<std::uint32_t> flags = 0;
  if (arguments.size() == 4) flags = parse_flags(arguments[3]);
  if ((arguments.size() != 3 && arguments.size() != 4) || !flags) {
    report("usage: %s IN OUT [FLAGS]\n", arguments.empty() ? "bmpcopy" : arguments[0].c_str());
    return kStatusFailure;
  }
  try {
    return copy_bmp(arguments[1], arguments[2], *flags);
  } catch (const RunStopped& stopped) {
    return stopped.status;
  }
}
