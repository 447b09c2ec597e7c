// Where an output named by the archive goes on this host, decided without
// touching the file system: containment, the mapping of archive names to host
// names and the length limits, in that order. Extraction asks this for every
// file it writes, and the companions that look for extracted files ask it
// too, so both find the same path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "report/skip_reason.h"

namespace quarvel {

struct OutputPlacement {
  // Empty when the output may be written.
  std::optional<SkipReason> skip;
  // Set when the path may be placed but no file of exactly this name may be
  // written: its last name ends in a dot or a space, which Windows drops. A
  // converter's name made from the path (`file.` becomes `file.bmp`) is
  // placed on its own and may be written; the raw write is skipped.
  std::optional<SkipReason> raw_skip;
  // Leading separators or drive prefixes were removed to keep it relative.
  bool reduced_absolute = false;
  // The path below the working directory in the archive's bytes (a suffix of
  // the path asked about), and its host form. For a path that leaves the
  // working directory, the host form of the whole path, for its message.
  std::string_view archive_path;
  std::string host_path;
};

// `archive_path` is the directory levels and name joined with "/", or a name a
// converter made from such a path.
// Under the given host's naming rules: on Windows, names that the file system
// would take for a device, a stream of another file, a directory level or
// another name are skipped too, judged as the UTF-16 names Windows gets.
OutputPlacement place_output(std::string_view archive_path, host::NameRules rules);

// Under the rules of the host the program runs on.
OutputPlacement place_output(std::string_view archive_path);

// The same placements for a run's paths, where each path that begins with
// the directory of the one before it has only its own rest converted and
// checked: the entries of one archive directory come one after another,
// and their directory may be thousands of bytes long.
class OutputPlacer {
 public:
  explicit OutputPlacer(host::NameRules rules = host::name_rules()) : rules_(rules) {}

  OutputPlacement place(std::string_view archive_path);

 private:
  void remember_directory(std::string_view archive_path, const OutputPlacement& placement);

  host::NameRules rules_;
  // The archive bytes up to and including the last separator of the path
  // placed last, when that directory is contained and its names fit (empty
  // otherwise): where its contained part begins, and that part's host form.
  std::string directory_;
  std::size_t contained_from_ = 0;
  bool reduced_absolute_ = false;
  std::string host_directory_;
};

}  // namespace quarvel
