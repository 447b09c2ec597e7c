/*
 * Counts, per directory hash, the uses by running batches, so that pick can pass over batches
 * whose directories are taken. No lock is held here: callers must serialise begin, end and pick.
 */
#include "extract/directory_schedule.h"

#include <functional>

namespace quarvel {
namespace {

// A batch in one directory gets at least this many entries before a new
// directory ends it.
constexpr std::size_t kEntriesBeforeDirectoryEnds = 8;

}  // namespace

std::string_view DirectorySchedule::directory_of(std::string_view host_path) {
  const std::size_t slash = host_path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : host_path.substr(0, slash);
}

DirectorySchedule::Directory DirectorySchedule::identify(std::string_view directory) {
  return std::hash<std::string_view>{}(directory);
}

bool DirectorySchedule::ends_batch(std::size_t entries, std::string_view last_directory,
                                   std::string_view next_directory) {
  // With 7 entries a batch still takes in a new directory, with 8 it ends there; staying in one
  // directory never ends it.
  return entries >= kEntriesBeforeDirectoryEnds && last_directory != next_directory;
}

void DirectorySchedule::begin(const std::vector<Directory>& directories) {
  for (const Directory directory : directories) ++busy_[directory];
}

void DirectorySchedule::end(const std::vector<Directory>& directories) {
  for (const Directory directory : directories) {
    const auto found = busy_.find(directory);
    // busy tests only for presence, so a zero count must be erased. end needs the same list begin
    // got, duplicates included.
    if (--found->second == 0) busy_.erase(found);
  }
}

bool DirectorySchedule::busy(const std::vector<Directory>& directories) const {
  for (const Directory directory : directories) {
    if (busy_.count(directory) != 0) return true;
  }
  return false;
}

}  // namespace quarvel
