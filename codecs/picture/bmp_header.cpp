/*
 * Reads the fixed fields of a BMP file's two headers into a `BmpHeader` and words the reasons for
 * refusing a file. Parsing settles signature, header form and length first, because the field
 * offsets depend on the form and the later loads rely on the length. Sizes come out as magnitudes
 * with separate sign flags; depth, compression and dimensions are passed on unjudged. Refusal text
 * is built from the problem code and the one value stored with it.
 */
#include "codecs/picture/bmp_header.h"

#include <optional>

#include "base/format_string.h"
#include "codecs/picture/bmp_layout.h"

namespace quarvel {
namespace {

// The 16-byte form is refused here for either choice of `forms`; when all forms are asked for, the
// parser has already given it a problem code of its own.
bool known_form(std::uint32_t size, BmpHeaderForms forms) {
  using namespace bmp_info_header;
  switch (size) {
    case kInfo:
    case kV4:
    case kV5:
      return true;
    case kCore:
    case kV2:
    case kV3:
    case kOs2:
      return forms == BmpHeaderForms::all;
    default:
      return false;
  }
}

const char* compression_name(std::uint32_t compression) {
  using namespace bmp_compression;
  switch (compression) {
    case kRle8:
      return "RLE8";
    case kRle4:
      return "RLE4";
    case kBitFields:
      return "bit fields";
    case kJpeg:
      return "JPEG";
    case kPng:
      return "PNG";
    case kAlphaBitFields:
      return "alpha bit fields";
    default:
      return "unknown";
  }
}

// |value| of a signed 32-bit field; the most negative one has no positive
// counterpart in 32 signed bits, but does unsigned.
std::uint32_t magnitude(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // Unsigned subtraction wraps, so -5 (0xFFFFFFFB) gives 5 and -2147483648 gives 2147483648.
  return value < 0 ? 0u - bits : bits;
}

}  // namespace

std::string bmp_problem_text(const BmpDecodeResult& result) {
  switch (result.problem) {
    case BmpProblem::none:
      return "no problem";
    case BmpProblem::unsupported_depth:
      return format_string("Unsupported color depth (%d-bit)", static_cast<int>(result.value));
    case BmpProblem::not_bmp:
      return "not a BMP file (it does not start with BM)";
    case BmpProblem::short_headers:
      return "truncated BMP file (shorter than its headers)";
    case BmpProblem::unsupported_header:
      return format_string("unsupported BMP (%u-byte information header)", result.value);
    case BmpProblem::os2_short_header:
      return "unsupported BMP (OS/2 2.x 16-byte information header)";
    case BmpProblem::unsupported_compression:
      return format_string("unsupported BMP (compression %u: %s)", result.value,
                           compression_name(result.value));
    case BmpProblem::too_many_colours:
      return format_string("unsupported BMP (%u colour table entries, at most 256)", result.value);
    case BmpProblem::too_large:
      return "unsupported BMP (image too large: its pixel array would pass 4 GiB)";
    case BmpProblem::short_colour_table:
      return "truncated BMP file (the colour table runs past its end)";
    case BmpProblem::short_pixels:
      return "truncated BMP file (the pixel array runs past its end)";
    case BmpProblem::no_memory:
      return "not enough memory for the pixel array";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "unknown problem";
}

BmpDecodeResult parse_bmp_headers(Bytes file, BmpHeaderForms forms, BmpHeader& header) {
  if (!starts_with_text(file, "BM")) return {BmpProblem::not_bmp};
  const std::optional<std::uint32_t> info_size = load_u32(file, bmp_field::kInfoSize);
  if (!info_size) return {BmpProblem::short_headers};
  if (*info_size == bmp_info_header::kOs2Short && forms == BmpHeaderForms::all) {
    return {BmpProblem::os2_short_header};
  }
  if (!known_form(*info_size, forms)) return {BmpProblem::unsupported_header, *info_size};
  BmpHeader h;
  h.info_size = *info_size;
  h.headers_end = kBmpFileHeaderSize + std::uint64_t{*info_size};
  // Bounds the loads below: the 12-byte form's last field ends at byte 26 = 14 + 12, and the
  // 124-byte form's profile size ends at 134 of 138.
  if (file.size() < h.headers_end) return {BmpProblem::short_headers};

  // Every field below lies inside the headers just checked.
  auto u16 = [&](std::size_t at) { return std::uint32_t{load_u16(file, at).value_or(0)}; };
  auto u32 = [&](std::size_t at) { return load_u32(file, at).value_or(0); };
  h.pixel_offset = u32(bmp_field::kPixelOffset);
  // This form places its fields differently, so compression, entry count and the sign flags keep
  // their defaults.
  if (h.info_size == bmp_info_header::kCore) {
    // 16-bit unsigned sizes, and no compression or entry count.
    h.width = u16(18);
    h.height = u16(20);
    h.bits = u16(24);
    h.entry_size = 3;
  } else {
    const auto width = static_cast<std::int32_t>(u32(bmp_field::kWidth));
    const auto height = static_cast<std::int32_t>(u32(bmp_field::kHeight));
    h.width = magnitude(width);
    h.negative_width = width < 0;
    h.height = magnitude(height);
    // A stored height of -2 becomes 2 rows with the top row first.
    h.top_down = height < 0;
    h.bits = u16(bmp_field::kBitCount);
    h.compression = u32(bmp_field::kCompression);
    h.colours_used = u32(bmp_field::kColoursUsed);
  }
  if (h.info_size == bmp_info_header::kV5) {
    // The profile's offset counts from the information header.
    const std::uint32_t profile_offset = u32(kBmpFileHeaderSize + 112);
    const std::uint32_t profile_size = u32(kBmpFileHeaderSize + 116);
    if (profile_size != 0) {
      // Widened to 64 bits before adding, since two 32-bit fields can sum past 32 bits. An offset
      // of 1000 and a size of 500 end at 1514; a zero size leaves 0, meaning no profile.
      h.profile_end = kBmpFileHeaderSize + std::uint64_t{profile_offset} + profile_size;
    }
  }
  // Copied out only on success, so a refused file leaves the caller's `header` as it was.
  header = h;
  return {};
}

}  // namespace quarvel
