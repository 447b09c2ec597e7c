// The reader's answers to files that are not what they claim. Well-formed
// files of every kind are compared with an independent reader's pixels in
// check_png_reader_with_pil.py.
#include "codecs/picture/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support_lib/allocation_tally.h"

namespace quarvel {
namespace {

using ByteVector = std::vector<std::uint8_t>;

void append_u32(ByteVector& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void append_chunk(ByteVector& out, const char* type, const ByteVector& data) {
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  ByteVector body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  append_u32(out,
             static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

ByteVector deflated(const ByteVector& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  ByteVector out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

// Defaults made by functions: GCC 12 takes initializer lists in default
// member initializers for uninitialized memory (-Wmaybe-uninitialized).
ByteVector default_palette() {
  return {10, 20, 30, 40, 50, 60};
}
ByteVector default_rows() {
  return {0, 0, 1, 1, 0, 0, 1, 0, 1, 0};
}

struct PngParts {
  std::uint32_t width = 4;
  std::uint32_t height = 2;
  std::uint8_t depth = 8;
  std::uint8_t colour_type = 3;
  // Bytes of the PLTE chunk (none when empty).
  ByteVector palette = default_palette();
  // Inflated image data: rows with their filter bytes.
  ByteVector rows = default_rows();
  std::vector<std::pair<const char*, ByteVector>> extra_chunks;
};

ByteVector png_file(const PngParts& parts) {
  ByteVector file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ByteVector header;
  append_u32(header, parts.width);
  append_u32(header, parts.height);
  header.insert(header.end(), {parts.depth, parts.colour_type, 0, 0, 0});
  append_chunk(file, "IHDR", header);
  for (const auto& [type, data] : parts.extra_chunks) append_chunk(file, type, data);
  if (!parts.palette.empty()) append_chunk(file, "PLTE", parts.palette);
  append_chunk(file, "IDAT", deflated(parts.rows));
  append_chunk(file, "IEND", {});
  return file;
}

TEST(PngReader, ReadsThePaletteFileThatTheRefusalsBelowAreMadeFrom) {
  const PictureRead read = decode_png(png_file({}));
  ASSERT_TRUE(read.picture) << read.problem;
  EXPECT_EQ(read.picture->indices, (ByteVector{0, 1, 1, 0, 1, 0, 1, 0}));
  ASSERT_EQ(read.picture->palette.size(), 2u);
  EXPECT_EQ(read.picture->rgba[4 * 1 + 0], 40);
  EXPECT_FALSE(read.picture->has_alpha);
}

struct Refusal {
  const char* name;
  ByteVector file;
  std::string phrase;  // the problem starts with it
  std::uint64_t max_allocation = std::uint64_t{1} << 20;
};

std::ostream& operator<<(std::ostream& out, const Refusal& c) {
  return out << c.name;
}

std::vector<Refusal> refusals() {
  std::vector<Refusal> cases;
  cases.push_back({"empty", {}, "not a PNG file"});
  cases.push_back({"bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a PNG file"});
  PngParts index_past_palette;
  index_past_palette.rows = {0, 0, 1, 2, 0, 0, 0, 0, 0, 0};
  cases.push_back({"index_past_palette", png_file(index_past_palette),
                   "PNG pixel at 2,0 uses palette entry 2 of 2"});
  PngParts no_palette;
  no_palette.palette.clear();
  cases.push_back({"palette_type_without_palette", png_file(no_palette), "damaged PNG file"});
  PngParts short_rows;
  short_rows.rows.resize(7);
  cases.push_back({"image_data_short", png_file(short_rows), "PNG file cut short"});
  ByteVector bad_crc = png_file({});
  bad_crc[29] ^= 1;  // the header chunk's check value
  cases.push_back({"header_check_value", bad_crc, "damaged PNG file"});
  PngParts bad_depth;
  bad_depth.depth = 7;
  cases.push_back({"bit_depth_7", png_file(bad_depth), "damaged PNG file"});
  // Claims 4 G pixels in a few dozen bytes: refused before the picture's
  // memory is asked for (checked below).
  PngParts huge;
  huge.width = 65535;
  huge.height = 65535;
  huge.colour_type = 0;
  huge.palette.clear();
  cases.push_back({"huge_picture_in_a_small_file", png_file(huge),
                   "PNG file too short for a picture of 65535 x 65535 pixels"});
  // A compressed text chunk that inflates to 20 MiB.
  PngParts text_bomb;
  ByteVector text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const ByteVector zeros = deflated(ByteVector(std::size_t{20} << 20, 'a'));
  text.insert(text.end(), zeros.begin(), zeros.end());
  text_bomb.extra_chunks.push_back({"zTXt", text});
  cases.push_back({"text_inflating_to_20_mib", png_file(text_bomb),
                   "PNG file with more or larger extra chunks than an image needs",
                   std::uint64_t{8} << 20});
  return cases;
}

class PngRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(PngRefusal, GivesAPhraseAndNoPicture) {
  const Refusal& c = GetParam();
  testing_support::AllocationTally tally;
  const PictureRead read = decode_png(c.file);
  EXPECT_FALSE(read.picture);
  EXPECT_EQ(read.problem.substr(0, c.phrase.size()), c.phrase) << read.problem;
  // The decoder's own state (zlib's window among it) and at most the chunk
  // limit, never a picture's worth or all of an inflated chunk.
  if (testing_support::AllocationTally::available()) {
    EXPECT_LE(tally.largest(), c.max_allocation);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngRefusal, testing::ValuesIn(refusals()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PngReader, RefusesAPictureLargerThanTheCallerAllowsBeforeAllocatingIt) {
  PngParts parts;
  parts.width = 3000;
  parts.height = 2;
  parts.rows = ByteVector(2 * (1 + 3000), 0);
  const ByteVector file = png_file(parts);
  ASSERT_TRUE(decode_png(file).picture);
  testing_support::AllocationTally tally;
  const PictureRead read = decode_png(file, 2999, 2);
  EXPECT_FALSE(read.picture);
  EXPECT_EQ(read.problem, "PNG picture of 3000 x 2 pixels, larger than 2999 x 2");
  if (testing_support::AllocationTally::available()) {
    EXPECT_LT(tally.largest(), 3000u * 2 * 4);
  }
  EXPECT_FALSE(decode_png(file, 3000, 1).picture);
}

TEST(PngReader, EveryCutOfAFileBeforeItsEndMarkerIsRefused) {
  const ByteVector file = png_file({});
  // The end marker's own check value (the last 4 bytes) guards no data; the
  // library does not ask for it.
  for (std::size_t size = 0; size < file.size() - 4; ++size) {
    const PictureRead read =
        decode_png(ByteVector(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_FALSE(read.picture) << size;
    EXPECT_FALSE(read.problem.empty()) << size;
  }
}

}  // namespace
}  // namespace quarvel
