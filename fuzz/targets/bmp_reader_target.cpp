// read_bmp on a file's bytes, with the flags that change what it delivers.
// After every input: a file that gives no image stopped the run with its
// message and nothing allocated; an image that was delivered has the
// geometry its fields say, an array no larger than the file justifies, and
// goes through the BMP writer and the reader again unchanged.
#include <algorithm>
#include <array>

#include "base/checked_size.h"
#include "base/run_status.h"
#include "convert/bmp_writer.h"
#include "convert/image_format_registry.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/image_output.h"
#include "fuzz/targets/invariant.h"
#include "programs/bmpcopy/bmp_file_reading.h"
#include "programs/bmpcopy/packed_rows_writing.h"

namespace quarvel::fuzzing {
namespace {

struct Delivered {
  bool ok = false;
  ImageRead image;
  std::uint32_t palette_count = 0;
  std::array<std::uint32_t, 256> palette{};
};

Delivered read(MemoryFileSystem& files, const char* name, std::uint32_t flags) {
  Delivered delivered;
  try {
    read_bmp(files, name, delivered.image, flags, &delivered.palette_count,
             delivered.palette.data());
    delivered.ok = true;
  } catch (const RunStopped& stopped) {
    require(stopped.status == kStatusFailure, "the reader stopped with another status");
    require(delivered.image.pixels == nullptr, "a refused file left an array behind");
  }
  return delivered;
}

void check_image(Bytes file, std::uint32_t flags, const Delivered& got) {
  const ImageRead& image = got.image;
  const bool expanded =
      (flags & READ_EXPAND_8BIT) != 0 && image.bytes_per_pixel == 3 && *load_u16(file, 28) == 8;
  const std::uint64_t row = expanded ? std::uint64_t{image.width} * 3
                                     : padded_stride(image.width, image.bytes_per_pixel).value();
  require(image.stride == row, "the stride is not the row length");
  require(image.length == row * image.height, "the length is not stride x height");
  require(image.length == 0 || image.pixels != nullptr, "an image without its array");
  require(image.length <= 3 * std::uint64_t{file.size()},
          "an array larger than the file justifies");
  require(got.palette_count <= 256, "more than 256 colours");
}

// Writes what was read and reads it back: the same pixels (and colours).
void check_round_trip(const Delivered& got, std::uint32_t flags) {
  const ImageRead& image = got.image;
  if (image.bytes_per_pixel != 1 && image.bytes_per_pixel != 3 && image.bytes_per_pixel != 4)
    return;
  if (image.length > (std::size_t{1} << 20)) return;
  ImageOutput out;
  const bool indexed = image.bytes_per_pixel == 1;
  // Expanded rows are packed: they are filled up, as bmpcopy does.
  const bool packed =
      image.bytes_per_pixel == 3 && image.stride == image.width * 3 && image.stride % 4 != 0;
  const Bytes pixels(image.pixels.get(), image.length);
  const std::uint32_t colours = indexed ? got.palette_count : 0;
  const std::uint32_t* table = indexed ? got.palette.data() : nullptr;
  try {
    if (packed) {
      write_bmp_packed_rows(out.output, "copy.bmp", pixels, image.width, image.height,
                            image.bytes_per_pixel, colours, table);
    } else {
      write_bmp(out.output, "copy.bmp", pixels, image.width, image.height, image.bytes_per_pixel,
                colours, table);
    }
  } catch (const RunStopped&) {
    // The reader takes a width or height of -2^31 as 2^31 (there may be no
    // rows, or no columns, to hold); the writer's signed fields cannot say
    // so and it refuses, as it must.
    const bool beyond_signed = image.width > 0x7FFFFFFFu || image.height > 0x7FFFFFFFu;
    require(out.disk_was_full() || beyond_signed, "writing a delivered image stopped the run");
    return;
  }
  Delivered again = read(out.files, "copy.bmp", flags & ~READ_EXPAND_8BIT);
  require(again.ok, "the copy of a delivered image cannot be read");
  const ImageRead& copy = again.image;
  require(copy.width == image.width && copy.height == image.height &&
              copy.bytes_per_pixel == image.bytes_per_pixel,
          "the copy has another size or depth");
  // A zero-width image may claim any number of rows.
  for (std::uint32_t r = 0; image.stride != 0 && r < image.height; ++r) {
    const std::uint8_t* original = image.pixels.get() + std::size_t{r} * image.stride;
    const std::uint8_t* copied = copy.pixels.get() + std::size_t{r} * copy.stride;
    require(std::equal(original, original + image.stride, copied), "the copy holds other pixels");
  }
  if (indexed) {
    const std::uint32_t count = got.palette_count == 0 ? 256 : got.palette_count;
    require(std::equal(got.palette.begin(), got.palette.begin() + count, again.palette.begin()),
            "the copy holds other colours");
  }
}

}  // namespace

void fuzz_bmp_reader(Bytes input) {
  ImageOutput source;
  source.files.add_file("in.bmp", MemoryFileSystem::ByteVector(input.begin(), input.end()));
  for (std::uint32_t flags : {0u, READ_EXPAND_8BIT, READ_REJECT_16BIT | READ_REJECT_32BIT}) {
    const Delivered got = read(source.files, "in.bmp", flags);
    if (!got.ok) continue;
    check_image(input, flags, got);
    check_round_trip(got, flags);
  }
}

}  // namespace quarvel::fuzzing
