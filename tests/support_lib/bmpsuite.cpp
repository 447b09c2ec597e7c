/*
 * Reads the committed expectations for the BMP suite and finds the suite's files on disk, so that
 * tests can compare the two. Each line of the listing becomes one row, either accepted with four
 * numbers or refused with a message; any other shape throws, so a damaged listing cannot quietly
 * drop cases. The listing comes from the source tree and the images from the fixtures directory,
 * both fixed when the tests are built.
 */
#include "tests/support_lib/bmpsuite.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarvel::testing_support {
namespace {

// An empty field between two tabs is kept, but one after a final tab is not: "a\tb\t" gives two
// fields.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::uint32_t number(const std::string& text, const std::string& line) {
  std::size_t end = 0;
  const unsigned long value = std::stoul(text, &end);
  // std::stoul stops at the first character that is no digit, so "12x" would pass as 12 without
  // this check. Text with no number at all makes std::stoul itself throw.
  if (end != text.size()) throw std::runtime_error("bmpsuite_expected.tsv: not a number: " + line);
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string bmpsuite_directory() {
  return QUARVEL_FIXTURES_DIR "/bmpsuite";
}

bool bmpsuite_present() {
  return std::filesystem::is_directory(bmpsuite_directory());
}

std::string bmpsuite_path(const BmpsuiteExpectation& row) {
  return bmpsuite_directory() + "/" + row.file;
}

std::vector<BmpsuiteExpectation> bmpsuite_expectations() {
  const std::string listing_path = QUARVEL_SOURCE_DIR "/tests/codecs/picture/bmpsuite_expected.tsv";
  std::ifstream listing(listing_path);
  if (!listing) throw std::runtime_error("cannot read " + listing_path);
  std::vector<BmpsuiteExpectation> rows;
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split_tabs(line);
    BmpsuiteExpectation row;
    row.file = f[0];
    // The size is tested first, so f[1] is read only when it exists. f[0] always does, because
    // empty lines were skipped above.
    if (f.size() == 6 && f[1] == "accepted") {
      row.accepted = true;
      row.width = number(f[2], line);
      row.height = number(f[3], line);
      row.bits = number(f[4], line);
      row.colours = number(f[5], line);
    } else if (f.size() == 3 && f[1] == "refused") {
      row.refusal = f[2];
    } else {
      throw std::runtime_error("bmpsuite_expected.tsv: malformed line: " + line);
    }
    rows.push_back(row);
  }
  return rows;
}

// Throws when the suite directory is missing, so ask bmpsuite_present() first.
std::vector<std::string> bmpsuite_files_on_disk() {
  std::vector<std::string> files;
  const std::filesystem::path root = bmpsuite_directory();
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (item.is_regular_file() && item.path().extension() == ".bmp") {
      // Forward slashes on every host, as in names like "g/pal8.bmp".
      files.push_back(item.path().lexically_relative(root).generic_string());
    }
  }
  // Directory iteration has no defined order.
  std::sort(files.begin(), files.end());
  return files;
}

std::string test_name_of(const BmpsuiteExpectation& row) {
  std::string name = row.file;
  for (char& c : name) {
    // The cast matters: std::isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

}  // namespace quarvel::testing_support
