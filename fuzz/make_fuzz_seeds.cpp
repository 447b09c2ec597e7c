// Writes the seed corpora of the fuzz targets, made by the project's own
// builders and encoders: <directory>/<target>/<seed>. The committed seeds in
// fuzz/corpus are this program's output (the update_fuzz_seeds target).
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/testkit/archive_builder.h"
#include "tools/testkit/byte_writer.h"
#include "tools/testkit/sample_archive.h"

namespace quarvel::testkit {
namespace {

using namespace std::literals;

struct Seed {
  std::string target;
  std::string name;
  ByteVector bytes;
};

// An archive whose uninterpreted header bytes ask the extraction target for a
// machine fault (see fuzz/targets/extraction_target.cpp).
ByteVector with_fault(ByteVector archive, std::string_view fault) {
  for (std::size_t i = 0; i < fault.size() && i < 10; ++i) {
    archive[i] = static_cast<std::uint8_t>(fault[i]);
  }
  return archive;
}

std::vector<Seed> extraction_seeds() {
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
  std::vector<Seed> seeds = {
      {"extraction", "sample", sample_archive()},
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
  return seeds;
}

std::vector<Seed> path_name_seeds() {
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
  for (const auto& [name, path] : paths) seeds.push_back({"path_names", name, bytes_of(path)});
  return seeds;
}

bool write_seed(const std::filesystem::path& directory, const Seed& seed) {
  std::filesystem::create_directories(directory / seed.target);
  const std::filesystem::path path = directory / seed.target / seed.name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool written =
      std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out) == seed.bytes.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(path.c_str());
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
  std::vector<Seed> seeds = extraction_seeds();
  for (Seed& seed : path_name_seeds()) seeds.push_back(std::move(seed));
  for (const Seed& seed : seeds) {
    if (!write_seed(argv[1], seed)) return 1;
  }
  return 0;
}
