// decode_png on a file's bytes, and what the PNG writer makes of the picture.
// After every input: a refusal says why; a picture is as large as its sizes
// say and no larger than the limits, its palette, indices, colours and alpha
// agree with each other; and the picture written by encode_png (as RGBA, as
// RGB when it has no alpha, as a palette file when it has one) reads back
// the same (a fourth byte 0 everywhere is written as RGB, and reads back
// opaque).
#include <array>
#include <cstdint>
#include <vector>

#include "codecs/picture/png_encoder.h"
#include "codecs/picture/png_reader.h"
#include "convert/png_writer.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/invariant.h"

namespace quarvel::fuzzing {
namespace {

// Small limits keep every picture's memory small.
constexpr std::uint32_t kMaxSide = 256;

void check_picture(const PictureFile& picture) {
  require(picture.width >= 1 && picture.width <= kMaxSide && picture.height >= 1 &&
              picture.height <= kMaxSide,
          "a picture outside the limits");
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  require(picture.rgba.size() == pixels * 4, "RGBA of another size than the picture");
  if (picture.palette.empty()) {
    require(picture.indices.empty(), "indices without a palette");
  } else {
    require(picture.palette.size() <= 256, "a palette of more than 256 entries");
    require(picture.indices.size() == pixels, "indices of another size than the picture");
    for (std::size_t i = 0; i < pixels; ++i) {
      require(picture.indices[i] < picture.palette.size(), "an index past the palette");
      for (std::size_t c = 0; c < 4; ++c) {
        require(picture.rgba[i * 4 + c] == picture.palette[picture.indices[i]][c],
                "a pixel unlike its palette entry");
      }
    }
  }
  if (!picture.has_alpha) {
    for (std::size_t i = 0; i < pixels; ++i) {
      require(picture.rgba[i * 4 + 3] == 255, "alpha in a picture said to have none");
    }
  }
}

// The picture in the layout the writer takes (rows bottom first, padded to
// four bytes, blue first), at `bytes_per_pixel`.
std::vector<std::uint8_t> stored_pixels(const PictureFile& picture, std::uint32_t bytes_per_pixel) {
  const std::size_t stride = (std::size_t{picture.width} * bytes_per_pixel + 3) / 4 * 4;
  std::vector<std::uint8_t> pixels(stride * picture.height, 0xEE);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint8_t* row = pixels.data() + (picture.height - 1 - y) * stride;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::size_t at = std::size_t{y} * picture.width + x;
      const std::uint8_t* rgba = &picture.rgba[at * 4];
      std::uint8_t* pixel = row + std::size_t{x} * bytes_per_pixel;
      if (bytes_per_pixel == 1) {
        pixel[0] = picture.indices[at];
      } else {
        pixel[0] = rgba[2];
        pixel[1] = rgba[1];
        pixel[2] = rgba[0];
        if (bytes_per_pixel == 4) pixel[3] = rgba[3];
      }
    }
  }
  return pixels;
}

PictureFile written_and_read(const PictureFile& picture, std::uint32_t bytes_per_pixel) {
  std::array<std::uint32_t, 256> palette{};
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    const auto& entry = picture.palette[i];
    palette[i] = entry[2] | (std::uint32_t{entry[1]} << 8) | (std::uint32_t{entry[0]} << 16);
  }
  std::vector<std::uint8_t> file;
  require(encode_png(stored_pixels(picture, bytes_per_pixel), picture.width, picture.height,
                     bytes_per_pixel, static_cast<std::uint32_t>(picture.palette.size()),
                     palette.data(), file),
          "a picture the writer could not write");
  PictureRead read = decode_png(file, kMaxSide, kMaxSide);
  require(read.picture.has_value(), "the writer's file was refused: " + read.problem);
  require(read.picture->width == picture.width && read.picture->height == picture.height,
          "the writer's file has other sizes");
  return std::move(*read.picture);
}

void check_written(const PictureFile& picture) {
  const PictureFile rgba = written_and_read(picture, 4);
  // Alpha 0 in every pixel is a fourth byte never used: written as RGB.
  bool alpha_unused = true;
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) alpha_unused &= picture.rgba[i] == 0;
  if (alpha_unused) {
    std::vector<std::uint8_t> opaque = picture.rgba;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    require(rgba.rgba == opaque && !rgba.has_alpha && rgba.palette.empty(),
            "RGB written for an unused fourth byte is not what was read");
  } else {
    require(rgba.rgba == picture.rgba && rgba.has_alpha && rgba.palette.empty(),
            "RGBA written is not what was read");
  }
  if (!picture.has_alpha) {
    const PictureFile rgb = written_and_read(picture, 3);
    require(rgb.rgba == picture.rgba && !rgb.has_alpha, "RGB written is not what was read");
  }
  if (!picture.palette.empty()) {
    const PictureFile indexed = written_and_read(picture, 1);
    require(indexed.indices == picture.indices, "indices written are not what was read");
    require(indexed.palette.size() == picture.palette.size() && !indexed.has_alpha,
            "a palette written with another count, or with alpha");
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        require(indexed.palette[i][c] == picture.palette[i][c], "a palette colour changed");
      }
    }
  }
}

}  // namespace

void fuzz_png_codec(Bytes input) {
  const PictureRead read = decode_png(input, kMaxSide, kMaxSide);
  if (!read.picture) {
    require(!read.problem.empty(), "a refusal without a reason");
    return;
  }
  require(read.problem.empty(), "a picture with a problem");
  check_picture(*read.picture);
  check_written(*read.picture);
}

}  // namespace quarvel::fuzzing
