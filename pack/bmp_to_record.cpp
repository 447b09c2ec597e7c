#include "pack/bmp_to_record.h"

#include <array>
#include <limits>

#include "image/bmp_reader.h"
#include "support/messages.h"
#include "support/open_or_exit.h"
#include "support/run_status.h"
#include "support/scoped_file.h"

namespace quarvel {

BmpLoad load_bmp_picture(FileSystem& files, const std::string& path) {
  ScopedFile file(files, open_host_path_or_stop(files, path, OpenMode::read));
  HostResult<std::uint64_t> length = files.file_length(file.get());
  if (!length.ok()) {
    report("Could not read %s (%s)\n", path.c_str(), host::error_text(length.error).c_str());
    stop_run(kStatusFailure);
  }
  if (length.value > std::numeric_limits<std::uint32_t>::max()) {
    return {std::nullopt, "unsupported BMP (image too large: its pixel array would pass 4 GiB)"};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length.value));
  HostResult<std::size_t> got = files.read_at(file.get(), 0, bytes);
  if (!got.ok() || got.value != bytes.size()) {
    report("Could not read %s (%s)\n", path.c_str(),
           got.ok() ? "the file ended early" : host::error_text(got.error).c_str());
    stop_run(kStatusFailure);
  }

  ImageRead image;
  std::array<std::uint32_t, 256> palette{};
  std::uint32_t palette_count = 0;
  const BmpDecodeResult decoded = decode_bmp(bytes, 0, image, &palette_count, palette.data());
  if (!decoded.ok()) return {std::nullopt, bmp_problem_text(decoded)};
  BmpPicture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.bits_per_pixel = image.bytes_per_pixel * 8;
  picture.pixels.assign(image.pixels.get(), image.pixels.get() + image.length);
  if (image.bytes_per_pixel == 1) {
    // Entries the file does not have are black, as the reader's own table.
    picture.palette.resize(1024);
    for (std::size_t entry = 0; entry < 256; ++entry) {
      const std::uint32_t colour = entry < palette_count ? palette[entry] : 0;
      for (std::size_t byte = 0; byte < 4; ++byte) {
        picture.palette[entry * 4 + byte] = static_cast<std::uint8_t>(colour >> (8 * byte));
      }
    }
  }
  return {std::move(picture), {}};
}

std::optional<std::uint8_t> pixel_type_for_depth(std::uint32_t bits_per_pixel) {
  switch (bits_per_pixel) {
    case 32:
      return 0;
    case 24:
      return 1;
    case 8:
      return 2;
    default:
      return std::nullopt;
  }
}

std::uint32_t depth_of_pixel_type(std::uint8_t pixel_type) {
  return pixel_type == 0 ? 32 : pixel_type == 1 ? 24 : 8;
}

bool fits_graphics_record(const BmpPicture& picture) {
  return picture.width <= 0xFFFF && picture.height <= 0xFFFF;
}

std::optional<std::vector<std::uint8_t>> record_from_picture(const BmpPicture& picture,
                                                             Bytes kept_header,
                                                             GraphicsFields fields, bool smallest) {
  fields.width = static_cast<std::uint16_t>(picture.width);
  fields.height = static_cast<std::uint16_t>(picture.height);
  fields.pixel_type = pixel_type_for_depth(picture.bits_per_pixel).value();
  return smallest
             ? encode_smallest_graphics_record(kept_header, fields, picture.pixels, picture.palette)
             : encode_graphics_record(kept_header, fields, picture.pixels, picture.palette);
}

}  // namespace quarvel
