#include "output/directory_walk.h"

#include <algorithm>

#include "output/output_files.h"
#include "report/host_errors.h"

namespace quarvel {
namespace {

// A new directory is made relative to one held open at most this many levels
// above it, so that making the levels of a deep path one after another costs
// each a short walk rather than one as long as its path.
constexpr std::size_t kLevelsPerHeldDirectory = 16;
// Directories held open along the last path walked (entries in flight hold
// their own beside these).
constexpr std::size_t kHeldAlongPath = 8;

}  // namespace

DirectoryWalk::DirectoryWalk(FileSystem& files, std::size_t open_limit)
    : files_(files), open_limit_(open_limit) {}

std::size_t DirectoryWalk::open_limit_for(std::size_t open_file_limit) {
  // The outputs, the archive and the standard streams keep far more than
  // they need; directories only use what is plainly to spare.
  constexpr std::size_t kReserved = 64;
  constexpr std::size_t kMost = 32;
  if (open_file_limit <= 2 * kReserved) return 0;
  return std::min(kMost, (open_file_limit - kReserved) / 8);
}

EntryDirectory DirectoryWalk::make(const std::string& host_path, std::vector<std::string>& created,
                                   DirectoryGuard* guard) {
  const std::size_t last_separator = host_path.rfind('/');
  if (last_separator == std::string::npos) return {};
  const std::size_t directory_length = last_separator + 1;

  // Keep the levels the last path shares with this one.
  const std::size_t shared = static_cast<std::size_t>(
      std::mismatch(path_.begin(), path_.end(), host_path.begin(),
                    host_path.begin() + static_cast<std::ptrdiff_t>(directory_length))
          .first -
      path_.begin());
  while (!levels_.empty() && levels_.back().end >= shared) levels_.pop_back();
  while (!held_.empty() && held_.back().depth > levels_.size()) held_.pop_back();

  // Walk down through the directories known to exist, then make the rest
  // outermost first. Every step looks at its own component only.
  DirectoryCache::Node node = levels_.empty() ? DirectoryCache::kRoot : levels_.back().node;
  bool known = true;
  std::size_t start = levels_.empty() ? 0 : levels_.back().end + 1;
  for (std::size_t i = start; i < directory_length; ++i) {
    if (host_path[i] != '/') continue;
    const std::string_view component(host_path.data() + start, i - start);
    start = i + 1;
    // An empty or "." component names the directory it stands in ("a//b" and
    // "a/./b" are "a/b"): asking for it again could only answer "exists", and
    // a path of many separators would cost a request per separator, each as
    // long as the path.
    if (component.empty() || component == ".") continue;
    if (known && cache_.find(node, component, node)) {
      levels_.push_back({i, node});
      continue;
    }
    known = false;
    const std::string directory = host_path.substr(0, i);
    if (guard != nullptr) guard->before_making(directory);
    std::string relative;
    const DirectoryHandle base = base_for(host_path, i, relative);
    const int error = base == kNoDirectory
                          ? files_.make_directory(directory, kNewDirectoryMode)
                          : files_.make_directory_in(base, relative, kNewDirectoryMode);
    if (error == 0) created.push_back(directory);
    // A file standing where a directory must go also answers "exists"; the
    // open of the file below it then fails and says so, so remembering it
    // changes nothing. Any other refusal is the entry's end, and the run's:
    // its cause is said here, where it is known.
    if (error != 0 && error != host::error_exists()) {
      forget();
      stop_on_host_error(FileAction::create_directory, directory, error);
    }
    node = cache_.add(node, component);
    levels_.push_back({i, node});
    const std::size_t held_depth = held_.empty() ? 0 : held_.back().depth;
    if (levels_.size() - held_depth >= kLevelsPerHeldDirectory) {
      if (std::shared_ptr<const OpenDirectory> open_level = open(host_path, levels_.size())) {
        hold(levels_.size(), std::move(open_level));
      }
    }
  }
  const std::size_t known_length = levels_.empty() ? 0 : levels_.back().end + 1;
  if (shared < known_length || path_.size() != known_length)
    path_.assign(host_path, 0, known_length);

  // The entry's own directory, held open; by whole paths when it cannot be
  // (a file standing in its place: the open then says so).
  if (levels_.empty()) return {};
  const std::size_t depth = levels_.size();
  if (!held_.empty() && held_.back().depth == depth) return {held_.back().open, directory_length};
  std::shared_ptr<const OpenDirectory> own = open(host_path, depth);
  if (!own) return {};
  hold(depth, own);
  return {std::move(own), directory_length};
}

std::shared_ptr<const OpenDirectory> DirectoryWalk::open(const std::string& path,
                                                         std::size_t depth) {
  if (open_count_->load() >= static_cast<int>(open_limit_)) return nullptr;
  const std::size_t length = levels_[depth - 1].end;
  std::string relative;
  const DirectoryHandle base = base_for(path, length, relative);
  const DirectoryHandle handle =
      files_.open_directory(base, base == kNoDirectory ? path.substr(0, length) : relative);
  if (handle == kNoDirectory) return nullptr;
  ++*open_count_;
  return std::make_shared<const OpenDirectory>(files_, handle, open_count_);
}

DirectoryHandle DirectoryWalk::base_for(const std::string& path, std::size_t length,
                                        std::string& relative) const {
  if (held_.empty()) return kNoDirectory;
  const Held& nearest = held_.back();
  const std::size_t from = levels_[nearest.depth - 1].end + 1;
  relative.assign(path, from, length - from);
  return nearest.open->handle();
}

void DirectoryWalk::forget() {
  path_.clear();
  levels_.clear();
  held_.clear();
}

void DirectoryWalk::hold(std::size_t depth, std::shared_ptr<const OpenDirectory> open) {
  held_.push_back({depth, std::move(open)});
  if (held_.size() > kHeldAlongPath) held_.erase(held_.begin());
}

}  // namespace quarvel
