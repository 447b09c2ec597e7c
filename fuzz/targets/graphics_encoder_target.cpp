// The record encoder against the converter, with the image taken from the
// input:
//   byte 0   pixel type (mod 3) and method (byte / 3, mod 3)
//   byte 1   width, byte 2 height, each modulo 64 (arrays of at most 16 KiB,
//            so that the harness runs thousands of inputs a second)
//   then     the pixel array and, for 8-bit images, the palette, as many
//            bytes as they take; missing bytes are zero
// After every input: the record converts, to a BMP file whose pixels and
// colour table are the ones encoded; the smallest record is no larger than
// the one of the chosen method and converts to the same file.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/checked_size.h"
#include "codecs/engine/graphics_encoder.h"
#include "codecs/picture/bmp_reader.h"
#include "convert/conversion_attempt.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/invariant.h"
#include "output/output_files.h"

namespace quarvel::fuzzing {
namespace {

struct CapturedFiles final : OutputFiles {
  void write_file(const OutputName& name, std::initializer_list<Bytes> pieces) override {
    std::vector<std::uint8_t>& file = files[name.joined()];
    file.clear();
    for (Bytes piece : pieces) file.insert(file.end(), piece.begin(), piece.end());
  }
  void skip_output(const OutputName&, std::string_view) override {
    require(false, "an encoded image was skipped");
  }
  std::map<std::string, std::vector<std::uint8_t>> files;
};

}  // namespace

void fuzz_graphics_encoder(Bytes input) {
  if (input.size() < 3) return;
  GraphicsFields fields;
  fields.pixel_type = static_cast<std::uint8_t>(input[0] % 3);
  fields.compression = static_cast<PlaneCompression>(input[0] / 3 % 3);
  fields.width = input[1] % 64;
  fields.height = input[2] % 64;
  fields.offset_x = input[1] & 1;
  const std::uint32_t bytes_per_pixel = *bytes_per_pixel_of(fields.pixel_type);
  const std::size_t size =
      static_cast<std::size_t>(*padded_stride(fields.width, bytes_per_pixel) * fields.height);
  std::vector<std::uint8_t> pixels(size);
  std::vector<std::uint8_t> palette(bytes_per_pixel == 1 ? 1024 : 0);
  const Bytes rest = input.subspan(3);
  std::copy_n(rest.begin(), std::min(rest.size(), size), pixels.begin());
  if (rest.size() > size) {
    std::copy_n(rest.begin() + static_cast<std::ptrdiff_t>(size),
                std::min(rest.size() - size, palette.size()), palette.begin());
  }

  const std::optional<std::vector<std::uint8_t>> record =
      encode_graphics_record({}, fields, pixels, palette);
  require(record.has_value(), "an image that fits was not encoded");
  const std::optional<std::vector<std::uint8_t>> smallest =
      encode_smallest_graphics_record({}, fields, pixels, palette);
  require(smallest && smallest->size() <= record->size(), "the smallest record is larger");

  CapturedFiles converted;
  require(attempt_conversion(converted, "image", *record) == ConversionResult::converted,
          "an encoded record did not convert");
  CapturedFiles converted_smallest;
  require(attempt_conversion(converted_smallest, "image", *smallest) == ConversionResult::converted,
          "the smallest record did not convert");
  require(converted.files == converted_smallest.files, "the two records convert differently");
  require(converted.files.size() == 1, "one record made other than one file");

  ImageRead image;
  std::uint32_t colours[256] = {};
  std::uint32_t colour_count = 0;
  const std::vector<std::uint8_t>& bmp = converted.files.begin()->second;
  require(decode_bmp(bmp, 0, image, &colour_count, colours).ok(), "the BMP file does not read");
  require(image.width == fields.width && image.height == fields.height, "the sizes changed");
  require(std::equal(pixels.begin(), pixels.end(), image.pixels.get(),
                     image.pixels.get() + image.length),
          "the pixels changed");
  for (std::size_t entry = 0; entry < palette.size() / 4; ++entry) {
    require(load_u32(palette, entry * 4) == colours[entry], "the palette changed");
  }
}

}  // namespace quarvel::fuzzing
