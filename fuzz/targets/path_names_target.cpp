// The path helpers and the mapping of archive paths to output names, on any
// byte string, with the cross-checks that the rest of the program relies on:
// directory creation, get_filename and the host names split a path at the
// same separators; a file prefix plus its extension gives the path back
// where the byte-wise and the Shift-JIS-aware reading agree on the last
// separator; a converter's output name always selects the BMP writer; and a
// path that containment lets through stays below the working directory on
// the host, under every name a converter derives from it.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/invariant.h"
#include "names/host_names.h"
#include "names/native_path.h"
#include "names/path_names.h"
#include "output/containment.h"
#include "text/directory_separators.h"
#include "text/shift_jis.h"

namespace quarvel::fuzzing {
namespace {

bool is_separator_byte(char c) {
  return is_path_separator(static_cast<std::uint8_t>(c));
}

// Whether the host path (only "/" separates there) is relative and has no
// ".." component.
std::vector<std::size_t> separator_positions(std::string_view path) {
  std::vector<std::size_t> positions;
  for_each_directory_separator(path, [&](std::size_t at) { positions.push_back(at); });
  return positions;
}

bool stays_below_root(std::string_view host) {
  if (!host.empty() && host[0] == '/') return false;
  std::size_t start = 0;
  while (start <= host.size()) {
    std::size_t end = host.find('/', start);
    if (end == std::string_view::npos) end = host.size();
    if (host.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

void check_pieces(std::string_view path) {
  const std::vector<std::size_t> separators = separator_positions(path);
  const std::string name = get_filename(path);
  const std::size_t name_start = separators.empty() ? 0 : separators.back() + 1;
  require(name == path.substr(name_start), "get_filename and directory creation split differently");

  const std::string extension = get_file_extension(path);
  require(name.ends_with(extension), "the extension is not the end of the file name");
  require(extension.empty() == (name.find('.') == std::string::npos),
          "an extension without a dot, or a dot without an extension");
  require(extension.empty() || extension.rfind('.') == 0, "the extension holds a second dot");

  const std::string prefix = get_file_prefix(path);
  require(path.starts_with(prefix), "the file prefix is not the start of the path");
  if (prefix.size() < path.size()) {
    const std::string_view cut = path.substr(prefix.size());
    require(
        cut[0] == '.' && cut.find_first_of("/\\") == std::string_view::npos && cut.rfind('.') == 0,
        "the file prefix cut at something else than the last dot of the last component");
  }
  const std::size_t last_separator_byte = path.find_last_of("/\\");
  const std::size_t byte_wise_start =
      last_separator_byte == std::string_view::npos ? 0 : last_separator_byte + 1;
  if (byte_wise_start == name_start) {
    require(prefix + extension == std::string(path), "prefix and extension do not make the path");
  }

  // write_image picks the writer by the lower-cased extension: whatever the
  // entry's name, a converter's output must reach the BMP writer.
  for (const char* suffix : {".bmp", "+000.bmp", "+x-12y345.bmp", "+007+x0y0.bmp"}) {
    const std::string output = prefix + suffix;
    require(to_lowercase(get_file_extension(output)) == ".bmp",
            "a converter's output name does not select the BMP writer");
  }
}

void check_lowercase(std::string_view path) {
  const std::string lowered = to_lowercase(path);
  require(lowered.size() == path.size(), "to_lowercase changed the length");
  std::size_t i = 0;
  while (i < path.size()) {
    const auto byte = static_cast<std::uint8_t>(path[i]);
    const auto low = static_cast<std::uint8_t>(lowered[i]);
    if (is_shift_jis_lead_byte(byte)) {
      require(lowered.substr(i, 2) == path.substr(i, 2), "a two-byte character was changed");
      i += 2;
      continue;
    }
    const bool upper = byte >= 'A' && byte <= 'Z';
    require(low == (upper ? byte + ('a' - 'A') : byte), "a byte was lowered wrongly");
    ++i;
  }
  require(to_lowercase(lowered) == lowered, "to_lowercase is not idempotent");
  require(separator_positions(lowered) == separator_positions(path),
          "lower-casing moved a separator");
}

void check_native_path(std::string_view path) {
  const std::string native = to_native_path(path);
  if (path.empty() || path[0] != '/') {
    require(native == path, "a path not starting with a slash was changed");
    return;
  }
  // Only a drive at the start converts: "/cygdrive/X" alone or followed by
  // "/", or "/X/"; every later byte stays.
  std::string expected(path);
  const std::string_view cygdrive = "/cygdrive/";
  const std::size_t at = cygdrive.size();
  if (path.starts_with(cygdrive) && path.size() > at && path[at] != '/' &&
      (path.size() == at + 1 || path[at + 1] == '/')) {
    expected = std::string(1, path[at]) + ":" + std::string(path.substr(at + 1));
  } else if (path.size() >= 3 && path[1] != '/' && path[2] == '/') {
    expected = std::string(1, path[1]) + ":" + std::string(path.substr(2));
  }
  require(native == expected, "to_native_path converted something else than a leading drive");
}

void check_containment(std::string_view path) {
  const ContainedPath contained = contain_output_path(path);
  require(path.ends_with(contained.path), "containment made up a path");
  if (contained.verdict == Containment::parent_reference) return;
  const std::string_view kept = contained.path;
  require(kept.empty() || !is_separator_byte(kept[0]), "a contained path starts with a separator");
  require(contained.verdict == Containment::reduced_absolute || kept == path,
          "an inside path was changed");
  // Containment looks at every separator byte, so it agrees with itself on
  // what it kept.
  require(contain_output_path(kept).verdict == Containment::inside &&
              contain_output_path(kept).path == kept,
          "a contained path is not inside on a second look");

  const std::string host = archive_path_to_host(kept);
  require(stays_below_root(host), "a contained path leaves the root on the host: " + host);
  // The output tree makes an entry's directories from host prefixes of the
  // whole path's host form: names map one component at a time, and every
  // separator becomes one "/".
  std::string joined;
  std::size_t start = 0;
  for (std::size_t separator : separator_positions(kept)) {
    joined += archive_path_to_host(kept.substr(start, separator - start)) + "/";
    start = separator + 1;
  }
  joined += archive_path_to_host(kept.substr(start));
  require(joined == host, "the host form is not made component by component");
  const std::string prefix = get_file_prefix(kept);
  for (const char* suffix : {".bmp", "+000.bmp", "+x-1y2.bmp"}) {
    const std::string output = prefix + suffix;
    require(contain_output_path(output).verdict == Containment::inside,
            "a converter's output name is not inside");
    require(stays_below_root(archive_path_to_host(output)),
            "a converter's output name leaves the root on the host");
  }
}

}  // namespace

void fuzz_path_names(Bytes input) {
  const std::string_view path(reinterpret_cast<const char*>(input.data()), input.size());
  check_pieces(path);
  check_lowercase(path);
  check_native_path(path);
  check_containment(path);
}

}  // namespace quarvel::fuzzing
