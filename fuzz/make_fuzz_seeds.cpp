// Writes the seed corpora of the fuzz targets, made by the project's own
// builders and encoders: <directory>/<target>/<seed>. The committed seeds in
// fuzz/corpus are this program's output (the update_fuzz_seeds target).
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/rle_plane_encoder.h"
#include "codecs/picture/png_encoder.h"
#include "convert/png_writer.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/bmp_file.h"
#include "tools/testkit/byte_writer.h"
#include "tools/testkit/engine_image_builder.h"
#include "tools/testkit/pixel_patterns.h"
#include "tools/testkit/plane_encoders.h"
#include "tools/testkit/sample_archive.h"

namespace quarvel::testkit {
namespace {

using namespace std::literals;

// One corpus file on its way from a builder to disk. The functions below return these by value,
// main gathers them in one vector, and write_seed turns each into a file.
struct Seed {
  // Becomes a directory name under the corpus directory, so it has to be spelt as the fuzz
  // target's corpus is.
  std::string target;
  // Becomes the file name, so it must be unique within its target: a later seed with the same pair
  // replaces the earlier file. For extraction seeds it also decides whether the listing gets a
  // copy.
  std::string name;
  ByteVector bytes;
};

// An archive whose uninterpreted header bytes ask the extraction target for a
// machine fault (see fuzz/targets/extraction_target.cpp).
ByteVector with_fault(ByteVector archive, std::string_view fault) {
  // Overwrites in place and never grows the archive, so the archive must be at least as long as
  // the part of the fault that is copied. Whatever lies beyond ten bytes is dropped, which keeps
  // the fault inside the header bytes meant for it.
  for (std::size_t i = 0; i < fault.size() && i < 10; ++i) {
    archive[i] = static_cast<std::uint8_t>(fault[i]);
  }
  // The parameter is a copy, so one archive can be the base of several fault seeds and still serve
  // unchanged as a seed of its own.
  return archive;
}

// Builds whole archives, well formed ones through build_archive and ones with inconsistent tables
// through forge_archive, then copies those without a fault to the listing target.
std::vector<Seed> extraction_seeds() {
  // Both separators occur inside a directory name and a file name, and one file has no content.
  // The fault seeds below reuse this archive, so a change here changes them too.
  const ByteVector tree = build_archive({
      file("top.txt", bytes_of("top level")),
      push("docs"),
      file("readme.txt", bytes_of("0123456789abcdef")),
      push("a/b\\c"),
      file("deep.bin", bytes_of("deep")),
      pop(),
      file("sub\\inner.dat", bytes_of("inner")),
      pop(),
      file("empty", {}),
  });
  // The name tables handed to forge_archive use sv literals because they hold NUL bytes:
  // ">d\0x\0"sv is five bytes long, its last NUL included. In bad_offsets, 0xFFFFFFF0 plus 0x20 is
  // 0x100000010, which 32-bit arithmetic cuts to 0x10, so a range check done in 32 bits would see
  // a small end.
  std::vector<Seed> seeds = {
      {"extraction", "sample", sample_archive().bytes},
      {"extraction", "tree", tree},
      {"extraction", "empty_table", build_archive({})},
      {"extraction", "shift_jis_names",
       build_archive({push("\x83\x65\x83\x4c\x83\x58\x83\x67"),
                      file("\x83\x5c\x83\x74\x83\x67.txt", bytes_of("s")),
                      file("\xb6\xc5\\\x95\x5c.txt", bytes_of("k")),
                      file("ok\x80\\\x93\xfa\xa0.bin", bytes_of("r")), pop()})},
      {"extraction", "absolute_and_parent",
       build_archive({push(""), file("x", bytes_of("x")), pop(),
                      file("C:\\Windows\\evil.dll", bytes_of("e")),
                      file("../escape.txt", bytes_of("p")), push("a\\.."), file("b", bytes_of("b")),
                      pop(), file("kept.txt", bytes_of("k"))})},
      {"extraction", "empty_names",
       build_archive({file("first", bytes_of("1")), push("docs"), file("", bytes_of("x"))})},
      {"extraction", "shared_names_overlapping_data",
       forge_archive(3, 22, bytes_of("abcdef"), {{0, 0, 0}, {3, 16, 6}, {3, 18, 4}},
                     bytes_of(">d\0x\0"sv))},
      {"extraction", "bad_offsets",
       forge_archive(5, 16, {},
                     {{0, 0, 1000}, {2, 0xFFFFFFF0, 0x20}, {1000, 0, 0}, {4, 5000, 0}, {6, 0, 4}},
                     bytes_of("a\0b\0c\0d"sv))},
      {"extraction", "table_past_end", forge_archive(2, 16, {}, {{0, 0, 0}}, {})},
      {"extraction", "long_paths",
       build_archive({push(std::string(200, 'd')), push(std::string(200, 'e')),
                      file(std::string(300, 'n'), bytes_of("x")), pop(), pop(),
                      file(std::string(4000, 'n'), bytes_of("y")), file("short", bytes_of("s"))})},
      {"extraction", "file_where_directory_goes",
       build_archive({file("blocker", bytes_of("plain")), push("blocker"),
                      file("inside", bytes_of("2")), pop(), file("never", bytes_of("3"))})},
      {"extraction", "entry_overwrites_archive",
       build_archive({file("first", bytes_of("1")), file("archive.qvx", bytes_of("gone")),
                      file("after", bytes_of("3"))})},
      {"extraction", "fault_disk_full", with_fault(tree, "D\x0c\x00")},
      {"extraction", "fault_read_error", with_fault(tree, "R\x03")},
      {"extraction", "fault_archive_shrinks", with_fault(tree, "S\x02\x20\x00")},
      {"extraction", "fault_create_refused", with_fault(tree, "C\x02")},
  };
  // The numbers after width and height are pixel type and method, as indexed by kTypeNames and
  // kMethodNames: this is a 6 x 4 picture, 24bit and run_length.
  const ByteVector logo = graphics_record(picture_image(6, 4, 1, 1, 7));
  // Used three times below: twice in one composition, so that two members are byte for byte equal,
  // and once ahead of a record that fails.
  const ByteVector icon = graphics_record(picture_image(3, 3, 2, 2, 8));
  // In broken.dat a good member is followed by one of type 7, outside the known 0 to 2, so the
  // failure comes after a member that can be converted. The closing push has neither a file nor a
  // pop after it.
  const ByteVector images = build_archive({
      push("menu"),
      file("logo.dat", logo),
      file("icons.dat",
           composition_record({icon, icon, graphics_record(picture_image(2, 2, 0, 0, 9))})),
      file("broken.dat", composition_record({icon, graphics_record_raw(2, 2, 7, 0, {})})),
      pop(),
      file("\x83\x5c\x83\x74\x83\x67.gfx", graphics_record(picture_image(4, 2, 0, 2, 10))),
      push("sound"),
  });
  seeds.push_back({"extraction", "images", images});
  // Two hundred "./" add 400 bytes to the path but name no further directory. The runs of 300
  // separators do the same with empty components.
  std::string dots;
  for (int i = 0; i < 200; ++i) dots += "./";
  seeds.push_back({"extraction", "repeated_separators",
                   build_archive({file("a" + std::string(300, '/') + "x", bytes_of("x")),
                                  file("a\\" + dots + "y", bytes_of("y")),
                                  push("b" + std::string(300, '\\')), file("z", bytes_of("z"))})});
  // Tiny inputs that claim enormous pictures. 32767 x 32767 pixels of four bytes are 4,294,705,156
  // bytes, just under 2^32, with only 64 bytes stored behind the header; blank.dat claims
  // 900,000,000 pixels from 15 bytes.
  seeds.push_back(
      {"extraction", "huge_image_headers",
       build_archive(
           {file("stored.dat", graphics_record_raw(32767, 32767, 0, 0, ByteVector(64, 7))),
            file("planes.dat", graphics_record_raw(32767, 32767, 0, 1, {0x10, 0, 0, 0, 1, 2, 3})),
            file("blank.dat", graphics_record_raw(30000, 30000, 1, 2, ByteVector(15, 0)))})});
  seeds.push_back({"extraction", "images_disk_full", with_fault(images, "D\x00\x01")});

  // The listing's seeds are extraction's archives without their faults.
  std::vector<Seed> listing;
  // The copies collect in a second vector because pushing into the one being walked could
  // reallocate it and invalidate the loop. Selection goes by name alone: images_disk_full is
  // caught by its ending, not by the "fault_" prefix, so a new fault seed has to match one of the
  // two patterns.
  for (const Seed& seed : seeds) {
    if (seed.target == "extraction" && !seed.name.starts_with("fault_") &&
        !seed.name.ends_with("disk_full")) {
      // Keeps the name, so the same archive is found under both target directories.
      listing.push_back({"listing", seed.name, seed.bytes});
    }
  }
  seeds.insert(seeds.end(), listing.begin(), listing.end());
  return seeds;
}

// Indexed by the pixel type number given to picture_image, so the order is fixed by the record
// format and not free to change.
const char* const kTypeNames[] = {"32bit", "24bit", "8bit"};
// Indexed by the method number of a graphics record. The plane streams further down number their
// methods differently.
const char* const kMethodNames[] = {"stored", "run_length", "back_reference"};

// Covers the targets that take a single picture or a group of them: graphics records,
// compositions, bare plane streams, record encoder inputs and BMP files.
std::vector<Seed> image_seeds() {
  std::vector<Seed> seeds;
  // Filled type by type, so a record's index is type * 3 + method: members[4] is type 1 with
  // method 1, the 24bit run_length one. The composition seeds rely on this order.
  std::vector<ByteVector> members;
  for (std::uint8_t type = 0; type < 3; ++type) {
    for (std::uint8_t method = 0; method < 3; ++method) {
      // The last argument takes the values 0 to 8, a different one for each record.
      const ByteVector record =
          graphics_record(picture_image(7, 5, type, method, type * 3u + method));
      seeds.push_back(
          {"graphics", std::string(kTypeNames[type]) + "_" + kMethodNames[method], record});
      members.push_back(record);
    }
  }
  // Sets both offsets to nonzero, unequal values, so that swapping them would show.
  GraphicsImage placed = picture_image(3, 2, 1, 0, 1);
  placed.offset_x = 16;
  placed.offset_y = 32;
  seeds.push_back({"graphics", "offsets", graphics_record(placed)});
  seeds.push_back({"graphics", "empty", graphics_record(picture_image(0, 4, 2, 0, 2))});
  // Encodes 64 * 16 * 4 = 4096 bytes of long runs directly and puts them behind a hand-made
  // header, since the picture's content matters here.
  seeds.push_back(
      {"graphics", "runs_32bit",
       graphics_record_raw(
           64, 16, 0, 1,
           encode_rle_planes(make_pixels(PixelPattern::runs, 64 * 16 * 4, 3), 4).value())});
  // Type 3 is the first number past the known ones. The 64 bytes are what 4 x 4 pixels of four
  // bytes need, so the type is the only thing out of order; the next seed does the same for the
  // method.
  seeds.push_back({"graphics", "unknown_type", graphics_record_raw(4, 4, 3, 0, ByteVector(64, 1))});
  seeds.push_back(
      {"graphics", "unknown_method", graphics_record_raw(4, 4, 0, 3, ByteVector(64, 1))});
  // The header promises 400 * 400 * 4 = 640,000 bytes of stored pixels and 64 follow.
  seeds.push_back(
      {"graphics", "stored_short", graphics_record_raw(400, 400, 0, 0, ByteVector(64, 1))});
  // Sixteen zero bytes stand behind a header for 3,600,000,000 bytes of pixels.
  seeds.push_back({"graphics", "huge_blank_run_length",
                   graphics_record_raw(30000, 30000, 0, 1, ByteVector(16, 0))});

  seeds.push_back({"composition", "every_kind", composition_record(members)});
  seeds.push_back({"composition", "no_members", composition_record({})});
  // The bad record sits between two good ones, so what happens to the members after a failure is
  // exercised as well.
  seeds.push_back(
      {"composition", "failing_member",
       composition_record({members[0], graphics_record_raw(2, 2, 7, 0, {}), members[4]})});
  // Announces five members where one is present.
  seeds.push_back({"composition", "count_past_end", composition_record({members[1]}, 5)});
  // The index in the name comes from the member's address, so the loop variable must stay a
  // reference: with a copy the subtraction would mean nothing. The names run from one_0 to one_8.
  for (const ByteVector& member : members) {
    seeds.push_back({"composition", "one_" + std::to_string(&member - members.data()),
                     composition_record({member})});
  }

  // Plane streams: selector (method, depth), array size, planes.
  const std::pair<std::uint32_t, std::uint8_t> depths[] = {{1, 0}, {3, 2}, {4, 4}};
  // Each pair gives the bytes per pixel and the selector bits that stand for it; the lowest bit is
  // left clear in all of them for the method.
  for (const auto& [bytes_per_pixel, depth_bits] : depths) {
    for (PixelPattern pattern : {PixelPattern::runs, PixelPattern::gradient, PixelPattern::periodic,
                                 PixelPattern::random}) {
      // Gives 601, 603 and 604 bytes, each a whole number of pixels at its depth (603 is 201
      // pixels of three bytes) and small enough for the 16-bit size field.
      const std::size_t size = 600 + bytes_per_pixel;
      const ByteVector pixels = make_pixels(pattern, size, bytes_per_pixel);
      for (std::uint8_t method = 0; method < 2; ++method) {
        ByteWriter stream;
        // Three-byte pixels with method 1 give the selector 2 | 1 = 3, followed by the size 603.
        stream.u8(static_cast<std::uint8_t>(depth_bits | method))
            .u16(static_cast<std::uint16_t>(size));
        // Method 0 is run length and 1 is back reference here, one less than in a graphics record,
        // where 0 means stored. The size written above is that of the decoded pixels, not of these
        // planes.
        stream.bytes(method == 0 ? encode_rle_planes(pixels, bytes_per_pixel).value()
                                 : encode_lz_planes(pixels, bytes_per_pixel).value());
        seeds.push_back({"planes",
                         std::string(method == 0 ? "rle_" : "lz_") +
                             std::to_string(bytes_per_pixel) + "_" + pixel_pattern_name(pattern),
                         stream.take()});
      }
    }
  }

  // Record encoder inputs: pixel type + 3 x method, width, height, pixels
  // (and a palette).
  for (const auto& [type, method, name] :
       {std::tuple<std::uint8_t, std::uint8_t, const char*>{1, 1, "24bit_run_length"},
        {2, 2, "8bit_back_reference"}}) {
    // The 13 x 7 size is repeated as the two bytes after the selector, so both places have to
    // change together. The selectors come to 1 + 3 * 1 = 4 and 2 + 3 * 2 = 8.
    const GraphicsImage image = picture_image(13, 7, type, method, 2);
    seeds.push_back({"graphics_encoder", name,
                     ByteWriter()
                         .u8(static_cast<std::uint8_t>(type + 3 * method))
                         .u8(13)
                         .u8(7)
                         .bytes(image.pixels)
                         .bytes(image.palette)
                         .take()});
  }

  // Makes an uncompressed BMP of whole-byte depth; a negative height marks rows stored top down.
  auto bmp = [](std::int32_t width, std::int32_t height, std::uint16_t bits,
                std::uint32_t colours) {
    BmpFile file;
    file.width = width;
    file.height = height;
    file.bit_count = bits;
    file.colours_used = colours;
    // Only 8-bit files get a colour table, and a count of 0 stands for the full 256: (8, 0) makes
    // 256 entries, (8, 16) makes 16, and 24 bits make none.
    const std::uint32_t entries = bits != 8 ? 0 : colours == 0 ? 256 : colours;
    for (std::uint32_t i = 0; i < entries; ++i) {
      // Each entry mixes a rising, a falling and a wrapping value, so entries differ and channels
      // can be told apart: entry 40 holds 40, 215 and 280 - 256 = 24.
      const auto value = static_cast<std::uint8_t>(i);
      const ByteVector colour = bmp_colour(value, static_cast<std::uint8_t>(255 - value),
                                           static_cast<std::uint8_t>(value * 7));
      file.colour_table.insert(file.colour_table.end(), colour.begin(), colour.end());
    }
    // The sign only gives the row order; the amount of pixel data needs the absolute height, 3 for
    // -3.
    const std::uint32_t magnitude = static_cast<std::uint32_t>(height < 0 ? -height : height);
    // BMP rows are padded to a multiple of four bytes: five 24-bit pixels take 15 bytes, and (15 +
    // 3) with its low two bits cleared is 16. The division drops part bytes, so depths below 8
    // would come out too short.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t{3};
    file.pixels = make_pixels(PixelPattern::gradient, stride * magnitude, bits);
    return bmp_file(file);
  };
  seeds.push_back({"bmp_reader", "8bit", bmp(5, 3, 8, 0)});
  seeds.push_back({"bmp_reader", "8bit_16_colours", bmp(6, 2, 8, 16)});
  seeds.push_back({"bmp_reader", "16bit", bmp(3, 3, 16, 0)});
  seeds.push_back({"bmp_reader", "24bit", bmp(5, 3, 24, 0)});
  seeds.push_back({"bmp_reader", "24bit_top_down", bmp(5, -3, 24, 0)});
  seeds.push_back({"bmp_reader", "32bit", bmp(4, 4, 32, 0)});
  // The file header and a 40-byte info header end at 54, so pixels at 80 are found only by
  // following the stored offset.
  BmpFile gap;
  gap.width = 2;
  gap.height = 2;
  gap.pixels = ByteVector(16, 0x7F);
  gap.pixel_offset = 80;
  seeds.push_back({"bmp_reader", "pixel_offset_gap", bmp_file(gap)});

  // Edited pictures as editors save them (the PNG seeds are files PIL wrote).
  seeds.push_back({"edited_pictures", "bmp_24bit", bmp(5, 3, 24, 0)});
  seeds.push_back({"edited_pictures", "bmp_8bit_top_down", bmp(5, -3, 8, 16)});
  // The RLE8 stream holds a run, a literal stretch of three bytes padded to an even length, an end
  // of line, a delta, another run and the end of the bitmap. The 16 colours take the 64 table
  // bytes.
  ByteVector rle = bmp_file(5, 2, 8, {3, 7, 0, 3, 1, 2, 4, 0, 0, 0, 0, 2, 2, 0, 2, 9, 0, 1},
                            ByteVector(64, 0x40), 16);
  // Byte 30 is the low byte of the little-endian compression field, 16 bytes into the info header
  // after the 14-byte file header. The value 1 means RLE8; without it the stream would be read as
  // plain rows.
  rle[30] = 1;
  seeds.push_back({"edited_pictures", "bmp_rle8", rle});
  // In RLE4 a run alternates two colours, so 4, 0x12 gives the pixels 1, 2, 1, 2 and fills the
  // first row. The literal stretch 0x34, 0x50 holds 3, 4, 5 in two bytes and needs no padding.
  ByteVector rle4 =
      bmp_file(4, 2, 4, {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}, ByteVector(64, 0x41), 16);
  // The same compression field as above; 2 means RLE4.
  rle4[30] = 2;
  seeds.push_back({"edited_pictures", "bmp_rle4", rle4});
  // The masks put red in the lowest byte, so the bytes of a pixel run red, green, blue, alpha, the
  // reverse of the usual BMP colour order. The 24 bytes are 3 x 2 pixels of four.
  seeds.push_back({"edited_pictures", "bmp_v5_rgba",
                   bit_fields_bmp_file(3, 2, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                                       make_pixels(PixelPattern::gradient, 24, 32))});
  // Three 16-bit pixels take 6 bytes, padded to 8 a row, hence 16 bytes for two rows. The zero
  // fourth mask means there is no alpha.
  seeds.push_back({"edited_pictures", "bmp_565",
                   bit_fields_bmp_file(3, 2, 16, {0xF800, 0x07E0, 0x001F, 0},
                                       make_pixels(PixelPattern::gradient, 16, 16), 40)});
  // Nine pixels of one bit spill into a second byte and each row is padded to four. The top bit of
  // 0x80 is the ninth pixel of its row.
  seeds.push_back({"edited_pictures", "bmp_1bit",
                   bmp_file(9, 2, 1, {0xA5, 0x80, 0, 0, 0x5A, 0x00, 0, 0},
                            ByteVector{0, 0, 0, 0, 255, 255, 255, 0}, 2)});
  return seeds;
}

std::vector<Seed> path_name_seeds() {
  // In Shift-JIS the second byte of a pair may be 0x5c, the backslash: shift_jis_separator_inside
  // has three such bytes and only the middle one is a separator. A "." or "/" cannot be a second
  // byte, so the 0x83 before them is a lead byte without its partner.
  const std::vector<std::pair<std::string, std::string>> paths = {
      {"plain", "dir/sub/file.ext"},
      {"dots", "a.b/c.d.e"},
      {"hidden", "dir/.hidden"},
      {"trailing_dot", "file."},
      {"trailing_separator", "dir\\"},
      {"backslashes", "a\\b\\c.BMP"},
      {"shift_jis_separator_inside", "\x83\x5c\\\x95\x5c.bmp"},
      {"shift_jis_dot_after", "x/\x83.txt"},
      {"shift_jis_lead_at_end", "a/b\x83"},
      {"undecodable", "ok\x80/\x93\xfa\xa0.bin"},
      {"katakana", "\xb6\xc5\\x.txt"},
      {"absolute", "/etc/passwd"},
      {"drive", "C:\\Windows\\evil.dll"},
      {"drives_repeated", "\\\\c:d:/x"},
      {"parent", "a/../../b"},
      {"parent_hidden_in_pair", "\x83/../x"},
      {"cygdrive", "/cygdrive/c/work/a.txt"},
      {"cygdrive_twice", "/cygdrive/cygdrive/x"},
      {"short_drive", "/c/work/a.txt"},
      {"unc", "//server/share/a.txt"},
      {"empty_components", "a//b/./c"},
  };
  std::vector<Seed> seeds;
  // The input is the bare path, with no header or terminator, and the label becomes the seed's
  // file name.
  for (const auto& [name, path] : paths) seeds.push_back({"path_names", name, bytes_of(path)});
  return seeds;
}

// A PNG file put together chunk by chunk: `rows` are the inflated image
// data, filter bytes included, for every pass of an interlaced file.
ByteVector png_chunks(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                      std::uint8_t colour_type, std::uint8_t interlace, const ByteVector& rows,
                      const std::vector<std::pair<std::string, ByteVector>>& extra) {
  ByteVector file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends one chunk to the file: length, type, data, checksum. Chunks land in the order of the
  // calls, which is the order a PNG reader meets them in.
  const auto chunk = [&file](const std::string& type, const ByteVector& data) {
    // Type and data are joined first because the checksum covers both, but not the length.
    ByteVector body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    // The length counts the data alone, most significant byte first: the 13 bytes of the header
    // chunk give 0, 0, 0, 13.
    for (const std::uint32_t value : {static_cast<std::uint32_t>(data.size())}) {
      for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    file.insert(file.end(), body.begin(), body.end());
    for (int shift = 24; shift >= 0; shift -= 8)
      file.push_back(static_cast<std::uint8_t>(crc >> shift));
  };
  ByteVector header;
  for (const std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      header.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  // With the two sizes this makes the 13 bytes IHDR must have. The two zeros are the compression
  // and filter methods, for which PNG defines no other value.
  header.insert(header.end(), {depth, colour_type, 0, 0, interlace});
  chunk("IHDR", header);
  // The extra chunks go between IHDR and IDAT in the order given, so a caller with both has to
  // list PLTE before tRNS, as PNG demands.
  for (const auto& [type, data] : extra) chunk(type, data);
  // An upper bound for the deflated size, so compress cannot run out of room. It is passed by
  // address: capacity on the way in, true length on the way out.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  ByteVector deflated(size);
  compress(deflated.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  // Cuts off the unused end of the buffer, which would otherwise be stored in IDAT as bytes after
  // the zlib stream.
  deflated.resize(size);
  chunk("IDAT", deflated);
  chunk("IEND", {});
  return file;
}

// Rows of `width` x `height` samples of `bytes` bytes each from `sample`,
// each row after a filter byte of 0; with `interlaced`, pass by pass.
ByteVector png_rows(std::uint32_t width, std::uint32_t height, std::size_t bytes, bool interlaced) {
  // The first column and row of a pass and the steps between its pixels.
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  // The seven passes of PNG's Adam7 interlacing; a plain file is a single pass that starts at the
  // corner and steps by one.
  const std::vector<Pass> passes =
      interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                 : std::vector<Pass>{{0, 0, 1, 1}};
  ByteVector rows;
  for (const Pass& pass : passes) {
    // A pass without pixels has no rows and so no filter bytes either. At width 4 the second pass
    // starts at column 4 and is empty; without this test its rows would still get their filter
    // bytes.
    if (pass.x0 >= width || pass.y0 >= height) continue;
    for (std::uint32_t y = pass.y0; y < height; y += pass.dy) {
      rows.push_back(0);
      for (std::uint32_t x = pass.x0; x < width; x += pass.dx) {
        // Values come from the position in the full picture, so a pixel is the same with or
        // without interlacing. They wrap at 256: x 10, y 8, byte 2 gives 626, stored as 114.
        for (std::size_t b = 0; b < bytes; ++b)
          rows.push_back(static_cast<std::uint8_t>(x * 40 + y * 9 + b * 77));
      }
    }
  }
  return rows;
}

std::vector<Seed> png_seeds() {
  std::vector<Seed> seeds;
  // What extraction writes: RGBA, RGB and palette files.
  for (const std::uint32_t bytes_per_pixel : {4u, 3u, 1u}) {
    // Turns bytes per pixel into the record's type number, 4 to 0, 3 to 1 and 1 to 2.
    const GraphicsImage image = picture_image(7, 5,
                                              bytes_per_pixel == 4   ? 0
                                              : bytes_per_pixel == 3 ? 1
                                                                     : 2,
                                              0, 1);
    // Starts as all zeros because the encoder is handed 256 entries at every depth, while the
    // picture may bring fewer.
    std::array<std::uint32_t, 256> palette{};
    // A palette entry is four bytes, so the byte count over four is the number of entries; with an
    // empty palette the loop does nothing.
    for (std::size_t i = 0; i < image.palette.size() / 4; ++i) {
      palette[i] = load_u32(image.palette, i * 4).value();
    }
    ByteVector file;
    quarvel::encode_png(image.pixels, 7, 5, bytes_per_pixel, 256, palette.data(), file);
    seeds.push_back({"png_codec", "written_" + std::to_string(bytes_per_pixel * 8) + "bit", file});
  }
  // What editors write beside it.
  const ByteVector grey_palette = {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255};
  // Nine one-bit pixels need two bytes, so each row is a filter byte and two more: 9 bytes for
  // three rows.
  seeds.push_back({"png_codec", "grey_1bit",
                   png_chunks(9, 3, 1, 0, 0, {0, 0xA5, 0x80, 0, 0x5A, 0, 0, 0xFF, 0x80}, {})});
  seeds.push_back({"png_codec", "grey_16bit_key",
                   png_chunks(3, 2, 16, 0, 0, png_rows(3, 2, 2, false), {{"tRNS", {0x28, 0x4D}}})});
  seeds.push_back(
      {"png_codec", "grey_alpha", png_chunks(4, 3, 8, 4, 0, png_rows(4, 3, 2, false), {})});
  // Four 16-bit channels make 8 bytes a pixel. The gAMA bytes read 0x000186A0 = 100000, a gamma of
  // 1.0 in PNG's scale, and an sRGB chunk stands beside it.
  seeds.push_back({"png_codec", "rgba_16bit_gamma",
                   png_chunks(3, 3, 16, 6, 0, png_rows(3, 3, 8, false),
                              {{"gAMA", {0, 1, 0x86, 0xA0}}, {"sRGB", {0}}})});
  // The byte 0x1B is 00 01 10 11 in binary, the indices 0 to 3, and the top bits of 0xC0 add a
  // fifth pixel. tRNS covers only the first two colours; PNG treats the others as opaque.
  seeds.push_back({"png_codec", "palette_2bit_trns",
                   png_chunks(5, 2, 2, 3, 0, {0, 0x1B, 0xC0, 0, 0xE4, 0x40},
                              {{"PLTE", grey_palette}, {"tRNS", {0, 128}}})});
  // At 11 x 9 all seven passes have pixels. Their 19 rows bring 19 filter bytes, so the data is 99
  // * 3 + 19 = 316 bytes.
  seeds.push_back(
      {"png_codec", "rgb_interlaced", png_chunks(11, 9, 8, 2, 1, png_rows(11, 9, 3, true), {})});
  return seeds;
}

// Writes one seed and reports a failed open, write or close on stderr. It replaces a file of the
// same name but removes nothing else, so a renamed seed leaves its old file behind.
bool write_seed(const std::filesystem::path& directory, const Seed& seed) {
  // Directories that already exist are no error, so the program can run again over a filled
  // corpus.
  std::filesystem::create_directories(directory / seed.target);
  const std::filesystem::path path = directory / seed.target / seed.name;
  // Binary mode keeps newline bytes from being translated on platforms that do so.
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.string().c_str());
    return false;
  }
  const bool written =
      std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out) == seed.bytes.size();
  // The close comes first in the condition so the file is closed even after a short write. Its
  // result counts too, since buffered bytes may fail to reach the disk only then.
  if (std::fclose(out) != 0 || !written) {
    std::perror(path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace
}  // namespace quarvel::testkit

int main(int argc, char** argv) {
  using namespace quarvel::testkit;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  // All seeds are built in memory before the first is written, so a builder that throws leaves the
  // corpus untouched.
  std::vector<Seed> seeds = extraction_seeds();
  for (Seed& seed : image_seeds()) seeds.push_back(std::move(seed));
  for (Seed& seed : path_name_seeds()) seeds.push_back(std::move(seed));
  for (Seed& seed : png_seeds()) seeds.push_back(std::move(seed));
  for (const Seed& seed : seeds) {
    // Stops at the first failure with status 1; the seeds written before it stay.
    if (!write_seed(argv[1], seed)) return 1;
  }
  return 0;
}
