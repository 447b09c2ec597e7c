// Writes a set of BMP files through the program's own writer, one per layout
// and flag combination that matters, and lists them on standard output as
// "file width height kind colours" for check_bmp_with_pil.py, which opens them
// with an independent image library. Both sides draw the same pictures from
// the formulas below.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/run_status.h"
#include "codecs/picture/image_buffer.h"
#include "convert/bmp_writer.h"
#include "convert/image_format_registry.h"
#include "host/host.h"
#include "programs/bmpcopy/user_output_files.h"
#include "tools/testkit/bmp_layouts.h"

namespace quarvel {
namespace {

using testkit::write_bmp_in_layout;
using testkit::WRITE_FLIP_ROWS;
using testkit::WRITE_PACKED_ROWS;
using testkit::WRITE_SWAP_BYTES;
using testkit::WRITE_SWAP_RB;

struct Rgb {
  std::uint8_t red, green, blue;
};

std::uint8_t low_byte(std::uint32_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// y counts from the top row of the picture.
Rgb picture(std::uint32_t x, std::uint32_t y) {
  return {low_byte(x * 53 + y * 19), low_byte(x * 11 + y * 71 + 5), low_byte(x * y * 29 + 200)};
}
Rgb palette_colour(std::uint32_t i) {
  return {low_byte(i * 37 + 11), low_byte(255 - i), low_byte(i * 91)};
}
std::uint8_t palette_index(std::uint32_t x, std::uint32_t y, std::uint32_t colours) {
  return low_byte((x * 3 + y * 7) % colours);
}
std::uint8_t grey_index(std::uint32_t x, std::uint32_t y) {
  return low_byte(x * 29 + y * 61);
}

class Samples {
 public:
  explicit Samples(std::string directory) : directory_(std::move(directory)) {}

  // Bottom row first, blue first, padded rows: the buffer's own layout.
  void true_colour(const std::string& file, std::uint32_t width, std::uint32_t height,
                   std::uint32_t bytes_per_pixel) {
    ImageBuffer image = make(width, height, bytes_per_pixel);
    for (std::uint32_t row = 0; row < height; ++row) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const Rgb colour = picture(x, height - 1 - row);
        std::uint8_t* pixel = &image.pixels[row * image.stride + x * bytes_per_pixel];
        pixel[0] = colour.blue;
        pixel[1] = colour.green;
        pixel[2] = colour.red;
        if (bytes_per_pixel == 4) pixel[3] = 0x80;
      }
    }
    write_image(output_, image, path(file));
    list(file, width, height, "rgb", 0);
  }

  void indexed(const std::string& file, std::uint32_t width, std::uint32_t height,
               std::uint32_t colours) {
    ImageBuffer image = indexed_pixels(width, height, colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
      const Rgb colour = palette_colour(i);
      image.palette[i] = std::uint32_t{colour.blue} | std::uint32_t{colour.green} << 8 |
                         std::uint32_t{colour.red} << 16;
    }
    image.palette_count = colours;
    write_image(output_, image, path(file));
    list(file, width, height, "indexed", colours);
  }

  // Null palette: the writer's grey ramp.
  void grey(const std::string& file, std::uint32_t width, std::uint32_t height) {
    ImageBuffer image = make(width, height, 1);
    for (std::uint32_t row = 0; row < height; ++row) {
      for (std::uint32_t x = 0; x < width; ++x) {
        image.pixels[row * image.stride + x] = grey_index(x, height - 1 - row);
      }
    }
    write_bmp(output_, path(file), image.pixel_span(), width, height, 1, 0, nullptr);
    list(file, width, height, "grey", 256);
  }

  // Top row first, red first, no fill bytes.
  void drawing_program_rows(const std::string& file, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const Rgb colour = picture(x, y);
        rows.insert(rows.end(), {colour.red, colour.green, colour.blue});
      }
    }
    write_bmp_in_layout(output_, path(file), rows, width, height, 3, 0, nullptr,
                        WRITE_FLIP_ROWS | WRITE_PACKED_ROWS | WRITE_SWAP_RB);
    list(file, width, height, "rgb", 0);
  }

  // 4-byte pixels as x, blue, green, red, bottom row first: reversing the
  // bytes (red, green, blue, x) and then exchanging bytes 0 and 2 makes them
  // blue, green, red, x.
  void byte_swapped(const std::string& file, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rows;
    for (std::uint32_t row = 0; row < height; ++row) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const Rgb colour = picture(x, height - 1 - row);
        rows.insert(rows.end(), {0x80, colour.blue, colour.green, colour.red});
      }
    }
    write_bmp_in_layout(output_, path(file), rows, width, height, 4, 0, nullptr,
                        WRITE_SWAP_BYTES | WRITE_SWAP_RB);
    list(file, width, height, "rgb", 0);
  }

  // Palette entries with their bytes reversed, and the flag that undoes it.
  void byte_swapped_palette(const std::string& file, std::uint32_t width, std::uint32_t height,
                            std::uint32_t colours) {
    ImageBuffer image = indexed_pixels(width, height, colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
      const Rgb colour = palette_colour(i);
      image.palette[i] = std::uint32_t{colour.red} << 8 | std::uint32_t{colour.green} << 16 |
                         std::uint32_t{colour.blue} << 24;
    }
    write_bmp_in_layout(output_, path(file), image.pixel_span(), width, height, 1, colours,
                        image.palette.data(), WRITE_SWAP_BYTES);
    list(file, width, height, "indexed", colours);
  }

 private:
  // An 8-bit image of palette_index values, bottom row first.
  static ImageBuffer indexed_pixels(std::uint32_t width, std::uint32_t height,
                                    std::uint32_t colours) {
    ImageBuffer image = make(width, height, 1);
    for (std::uint32_t row = 0; row < height; ++row) {
      for (std::uint32_t x = 0; x < width; ++x) {
        image.pixels[row * image.stride + x] = palette_index(x, height - 1 - row, colours);
      }
    }
    return image;
  }

  static ImageBuffer make(std::uint32_t width, std::uint32_t height,
                          std::uint32_t bytes_per_pixel) {
    std::optional<ImageBuffer> image = ImageBuffer::create(width, height, bytes_per_pixel);
    if (!image) stop_run(kStatusFailure);
    return std::move(*image);
  }
  std::string path(const std::string& file) const { return directory_ + "/" + file; }
  static void list(const std::string& file, std::uint32_t width, std::uint32_t height,
                   const char* kind, std::uint32_t colours) {
    std::printf("%s %u %u %s %u\n", file.c_str(), width, height, kind, colours);
  }

  std::string directory_;
  UserOutputFiles output_{host::file_system()};
};

}  // namespace
}  // namespace quarvel

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  try {
    quarvel::Samples samples(argv[1]);
    samples.true_colour("rgb24.bmp", 5, 3, 3);         // one fill byte a row
    samples.true_colour("rgb24_narrow.bmp", 1, 4, 3);  // three fill bytes a row
    samples.true_colour("rgb32.bmp", 7, 4, 4);
    samples.indexed("indexed256.bmp", 13, 5, 256);
    samples.indexed("indexed16.bmp", 6, 3, 16);
    samples.indexed("indexed1.bmp", 3, 2, 1);
    samples.grey("grey.bmp", 9, 4);
    samples.drawing_program_rows("rgb24_converted.bmp", 5, 3);
    samples.byte_swapped("rgb32_swapped.bmp", 3, 2);
    samples.byte_swapped_palette("indexed_swapped.bmp", 4, 2, 40);
  } catch (const quarvel::RunStopped& stopped) {
    return stopped.status & 0xFF;
  }
  return 0;
}
