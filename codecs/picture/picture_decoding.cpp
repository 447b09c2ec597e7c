#include "codecs/picture/picture_decoding.h"

#include <algorithm>

namespace quarvel {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool starts_with_png_signature(Bytes head) {
  if (head.size() < sizeof kPngSignature) return false;
  for (std::size_t i = 0; i < sizeof kPngSignature; ++i) {
    if (head[i] != kPngSignature[i]) return false;
  }
  return true;
}

PngDecoder& png_decoder() {
  static PngDecoder decoder = nullptr;
  return decoder;
}

}  // namespace

bool register_png_decoder(PngDecoder decoder) {
  png_decoder() = decoder;
  return true;
}

std::optional<PictureFormat> picture_format_of(Bytes head) {
  if (starts_with_text(head, "BM")) return PictureFormat::bmp;
  if (starts_with_png_signature(head)) return PictureFormat::png;
  return std::nullopt;
}

std::optional<std::uint64_t> picture_file_size_bound(Bytes head, const PictureLimits& limits) {
  if (picture_format_of(head) != PictureFormat::png) return bmp_file_size_bound(head, limits);
  // The IHDR chunk comes first: its length, its name, then the width and
  // height, big-endian.
  if (head.size() < 24 || !std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) {
    return std::nullopt;
  }
  auto big_endian = [&](std::size_t at) {
    return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
           std::uint32_t{head[at + 2]} << 8 | head[at + 3];
  };
  const std::uint32_t width = big_endian(16);
  const std::uint32_t height = big_endian(20);
  if (width > limits.max_width || height > limits.max_height) return std::nullopt;
  // Eight bytes a pixel at most (16-bit RGBA) and a filter byte a row,
  // twice over for compressed data that grew, and room for ancillary chunks
  // such as a colour profile.
  const std::uint64_t raw = (std::uint64_t{width} * 8 + 1) * height;
  return raw * 2 + (std::uint64_t{16} << 20);
}

PictureRead decode_picture_file(Bytes file, const PictureLimits& limits) {
  if (picture_format_of(file) == PictureFormat::png) {
    if (png_decoder() == nullptr) return {std::nullopt, "PNG files are not read by this program"};
    return png_decoder()(file, limits.max_width, limits.max_height);
  }
  return decode_bmp_picture(file, limits);
}

}  // namespace quarvel
