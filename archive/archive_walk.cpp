/*
 * Replays the entry table front to back against a directory stack kept between calls, so an
 * entry's path depends on the markers before it. An entry without a usable path is still returned,
 * and the next call carries on after it. A separate pass counts file entries by the same
 * first-byte rule; the two tests must change together, or counts and walk disagree.
 */
#include "archive/archive_walk.h"

#include "base/limits.h"
#include "host/host.h"

namespace quarvel {

// Holds the archive by reference, so it must outlive the walk. The path limit is 65534 bytes under
// Windows name rules, 4095 otherwise.
ArchiveWalk::ArchiveWalk(const ArchiveFile& archive)
    : archive_(archive),
      stack_(static_cast<std::size_t>(host::name_rules() == host::NameRules::windows
                                          ? kMaxWindowsArchivePathBytes
                                          : kMaxOutputPathBytes)) {}

namespace {

// The first byte decides; an empty name, or one that cannot be read, is a
// file entry's.
bool is_marker(const EntryName& name) {
  if (name.lookup != NameLookup::found || name.bytes.empty()) return false;
  const auto kind = static_cast<std::uint8_t>(name.bytes[0]);
  return kind == kPushMarker || kind == kPopMarker;
}

}  // namespace

std::vector<std::uint32_t> file_entries_before(const ArchiveFile& archive) {
  // Records file, push, file, pop give 0, 1, 1, 2, 2.
  std::vector<std::uint32_t> counts(archive.entry_count() + 1);
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    counts[i + 1] = counts[i] + (is_marker(archive.name(i)) ? 0 : 1);
  }
  return counts;
}

std::optional<WalkedFile> ArchiveWalk::next() {
  while (index_ < archive_.entry_count()) {
    const std::size_t index = index_++;
    WalkedFile file;
    file.index = index;
    const EntryName name = archive_.name(index);
    if (name.lookup != NameLookup::found) {
      // The record is not parsed on this path, so `entry` keeps its zeros.
      file.skip = name.lookup == NameLookup::outside_block ? SkipReason::name_outside_block
                                                           : SkipReason::name_unterminated;
      return file;
    }
    // The first byte decides; an empty name is a file entry.
    const std::uint8_t kind = name.bytes.empty() ? 0 : static_cast<std::uint8_t>(name.bytes[0]);
    if (kind == kPopMarker) {
      stack_.pop();
      continue;
    }
    if (kind == kPushMarker) {
      // A lone marker byte pushes an empty level, which still takes a pop to close.
      stack_.push(name.bytes.substr(1));
      continue;
    }
    file.entry = archive_.entry(index);
    if (!stack_.join_fits(name.bytes)) {
      file.skip = SkipReason::path_too_long;
    } else {
      file.path = stack_.join_path(name.bytes);
    }
    return file;
  }
  return std::nullopt;
}

}  // namespace quarvel
