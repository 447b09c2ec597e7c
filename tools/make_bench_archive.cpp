// Writes the archives of the end-to-end benchmark (bench/extract_vs_tar.py),
// all from a fixed seed, so every run measures the same bytes:
//   raw         20,000 files of 1 to 50 KiB (about 510 MB) in 100 directories
//   images      300 pictures of 1024 x 768 at 32 bits, a third each stored,
//               run-length and back-reference coded
//   long-paths  65,535 entries: small files below 16 directory chains of
//               15 levels of about 250 bytes (paths of about 3.8 KB)
//   deep        63,535 small files at the bottom of one chain of 2,000
//               directory levels (paths of about 4 KB)
//   huge        one entry of 1.5 GiB of zeros, written as a sparse file
//   artwork     60 pictures of 1024 x 768 that look like a game's (smooth
//               gradients at 32 bits, flat shapes with soft alpha edges,
//               bands of film grain at 24 bits, dithered 8-bit palette
//               pictures), and one background of 4000 x 3000 at 32 bits
// --scale S multiplies the counts (levels included) and the huge entry's
// size, so that a smoke test can build each in moments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "tools/testkit/archive_builder.h"
#include "tools/testkit/bench_pictures.h"
#include "tools/testkit/engine_image_builder.h"

namespace {

using quarvel::testkit::ArchiveItem;
using quarvel::testkit::ByteVector;

using Random = quarvel::testkit::BenchRandom;

std::size_t scaled(std::size_t count, double scale) {
  const auto value = static_cast<std::size_t>(static_cast<double>(count) * scale);
  return value < 1 ? 1 : value;
}

std::string numbered(const char* prefix, std::size_t number, const char* suffix) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%05zu%s", prefix, number, suffix);
  return text;
}

std::vector<ArchiveItem> raw_heavy(double scale) {
  Random random(1);
  std::vector<ArchiveItem> items;
  const std::size_t files = scaled(20000, scale);
  const std::size_t per_directory = 200;
  for (std::size_t i = 0; i < files; ++i) {
    if (i % per_directory == 0) {
      if (i != 0) items.push_back(quarvel::testkit::pop());
      items.push_back(quarvel::testkit::push(numbered("data", i / per_directory, "")));
    }
    ByteVector data(1024 + random.below(50 * 1024 - 1024 + 1));
    for (std::size_t at = 0; at < data.size(); at += 8) {
      const std::uint64_t word = random.next();
      for (std::size_t b = 0; b < 8 && at + b < data.size(); ++b) {
        data[at + b] = static_cast<std::uint8_t>(word >> (8 * b));
      }
    }
    items.push_back(quarvel::testkit::file(numbered("file", i, ".bin"), std::move(data)));
  }
  return items;
}

std::vector<ArchiveItem> image_heavy(double scale) {
  const std::size_t images = scaled(300, scale);
  // A few distinct pictures per coding, used in turn: encoding is slow and
  // the extraction does the same work for a repeated record.
  std::vector<ByteVector> records[3];
  for (std::uint8_t compression = 0; compression < 3; ++compression) {
    for (std::uint64_t seed = 0; seed < 4 && seed * 3 < images; ++seed) {
      quarvel::testkit::GraphicsImage image;
      image.width = 1024;
      image.height = 768;
      image.pixel_type = 0;
      image.compression = compression;
      image.pixels = quarvel::testkit::bench_picture(image.width, image.height, seed + 1);
      records[compression].push_back(quarvel::testkit::graphics_record(image));
    }
  }
  std::vector<ArchiveItem> items;
  items.push_back(quarvel::testkit::push("images"));
  for (std::size_t i = 0; i < images; ++i) {
    const std::vector<ByteVector>& pool = records[i % 3];
    items.push_back(
        quarvel::testkit::file(numbered("picture", i, ".gra"), pool[(i / 3) % pool.size()]));
  }
  return items;
}

std::vector<ArchiveItem> artwork_set(double scale) {
  const std::size_t pictures = scaled(60, scale);
  std::vector<ArchiveItem> items;
  items.push_back(quarvel::testkit::push("artwork"));
  // Three distinct pictures of each kind, in turn, stored and in both codes.
  std::vector<ByteVector> records;
  for (std::size_t i = 0; i < std::min<std::size_t>(pictures, 12); ++i) {
    quarvel::testkit::GraphicsImage image =
        quarvel::testkit::game_picture(1024, 768, static_cast<unsigned>(i % 4), i / 4);
    image.compression = static_cast<std::uint8_t>(i % 3);
    records.push_back(quarvel::testkit::graphics_record(image));
  }
  for (std::size_t i = 0; i < pictures; ++i) {
    items.push_back(
        quarvel::testkit::file(numbered("picture", i, ".gra"), records[i % records.size()]));
  }
  const auto side = [&](std::size_t full) {
    return static_cast<std::uint16_t>(std::max<std::size_t>(
        16, static_cast<std::size_t>(static_cast<double>(full) * std::sqrt(scale))));
  };
  items.push_back(quarvel::testkit::file(
      "background.gra", quarvel::testkit::graphics_record(
                            quarvel::testkit::game_picture(side(4000), side(3000), 0, 99))));
  return items;
}

std::vector<ArchiveItem> long_paths(double scale) {
  const std::size_t entries = scaled(65535, scale);
  constexpr std::size_t kChains = 16;
  constexpr std::size_t kLevels = 15;
  const std::size_t markers = kChains * kLevels * 2;
  const std::size_t files = entries > markers + kChains ? entries - markers : kChains;
  std::vector<ArchiveItem> items;
  for (std::size_t chain = 0; chain < kChains; ++chain) {
    for (std::size_t level = 0; level < kLevels; ++level) {
      items.push_back(quarvel::testkit::push(std::string(245, static_cast<char>('a' + level)) +
                                             numbered("_", chain, "")));
    }
    for (std::size_t i = chain; i < files; i += kChains) {
      items.push_back(quarvel::testkit::file(numbered("f", i, ".txt"), ByteVector(64, 'x')));
    }
    for (std::size_t level = 0; level < kLevels; ++level) items.push_back(quarvel::testkit::pop());
  }
  return items;
}

// A tree as deep as the path limit allows: one-letter levels, the files
// below the last one. A file's cost must not grow with its depth.
std::vector<ArchiveItem> deep_tree(double scale) {
  const std::size_t levels = scaled(2000, scale);
  const std::size_t files = scaled(63535, scale);
  std::vector<ArchiveItem> items;
  for (std::size_t level = 0; level < levels; ++level) {
    items.push_back(quarvel::testkit::push(std::string(1, static_cast<char>('a' + level % 26))));
  }
  for (std::size_t i = 0; i < files; ++i) {
    items.push_back(quarvel::testkit::file(numbered("f", i, ".txt"), ByteVector(64, 'x')));
  }
  return items;
}

bool write_all(std::FILE* out, const void* data, std::size_t size) {
  return std::fwrite(data, 1, size, out) == size;
}

// Header, a hole of `size` bytes (the entry's data), the one record and its
// name: nothing but the few bytes around the hole is written.
bool write_huge(const std::string& path, double scale) {
  const auto size = static_cast<std::uint32_t>(static_cast<double>(std::uint64_t{3} << 29) * scale);
  const std::uint32_t table_offset = 16 + size;
  std::vector<std::uint8_t> header(16, 0);
  header[10] = 1;  // one entry
  quarvel::store_u32(header, 12, table_offset);
  std::uint8_t record[12] = {};
  quarvel::store_u32(record, 4, 16);
  quarvel::store_u32(record, 8, size);
  const char name[] = "huge.bin";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = write_all(out, header.data(), header.size()) &&
            std::fseek(out, static_cast<long>(table_offset), SEEK_SET) == 0 &&
            write_all(out, record, sizeof record) && write_all(out, name, sizeof name);
  ok = std::fclose(out) == 0 && ok;
  return ok;
}

bool write_archive(const std::string& path, const std::vector<ArchiveItem>& items) {
  const ByteVector bytes = quarvel::testkit::build_archive(items);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = write_all(out, bytes.data(), bytes.size());
  ok = std::fclose(out) == 0 && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  double scale = 1.0;
  if (argc == 5 && std::string(argv[3]) == "--scale") scale = std::atof(argv[4]);
  if ((argc != 3 && argc != 5) || scale <= 0 || scale > 1) {
    std::fprintf(stderr,
                 "usage: %s raw|images|long-paths|deep|huge|artwork <output.qvx> [--scale S]\n",
                 argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const std::string path = argv[2];
  bool ok = false;
  if (kind == "raw") {
    ok = write_archive(path, raw_heavy(scale));
  } else if (kind == "images") {
    ok = write_archive(path, image_heavy(scale));
  } else if (kind == "long-paths") {
    ok = write_archive(path, long_paths(scale));
  } else if (kind == "deep") {
    ok = write_archive(path, deep_tree(scale));
  } else if (kind == "huge") {
    ok = write_huge(path, scale);
  } else if (kind == "artwork") {
    ok = write_archive(path, artwork_set(scale));
  } else {
    std::fprintf(stderr, "unknown archive kind %s\n", kind.c_str());
    return 2;
  }
  if (!ok) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}
