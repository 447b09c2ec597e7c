/*
 * Keeps a tree of files and directories in memory and answers file system calls on it with errno
 * values. Paths are resolved component by component from the root; the host calls also record path
 * bytes and attempts to leave the tree, while the calls that set up or inspect a tree do not. Open
 * handles share ownership of their file's node, so a file removed while open can still be read or
 * written. Hooks, a space limit and read-only directories make chosen calls fail.
 */
#include "tools/testkit/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarvel {

// What the POSIX hosts the program runs on accept (NAME_MAX and PATH_MAX).
namespace {
constexpr std::size_t kLongestComponent = 255;
// One less than the usual PATH_MAX of 4096, which counts the terminating zero.
constexpr std::size_t kLongestPath = 4095;
}  // namespace

// A file or directory without its own name: the name is the key in the parent's map. That lets
// several names, and open handles as well, share one node, which lives until the last of them lets
// go.
struct MemoryFileSystem::Node {
  std::uint64_t serial = 0;  // the file's identity on this file system
  bool directory = false;
  // Consulted on a parent directory when an entry is created or removed; files already inside can
  // still be opened for writing.
  bool read_only = false;
  ByteVector bytes;
  // The transparent comparison lets `child` search with a string_view without building a string.
  std::map<std::string, std::shared_ptr<Node>, std::less<>> children;

  Node* child(std::string_view name) const {
    auto found = children.find(name);
    return found == children.end() ? nullptr : found->second.get();
  }
};

// new_node uses next_serial_, so that member has to be declared ahead of root_ to be initialised
// by then.
MemoryFileSystem::MemoryFileSystem() : root_(new_node(true)) {}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::new_node(bool directory) {
  auto node = std::make_shared<Node>();
  node->serial = next_serial_++;
  node->directory = directory;
  return node;
}

MemoryFileSystem::~MemoryFileSystem() = default;

namespace {

// Walks the components of a path, as the host would: empty and "." ones name
// the directory they stand in and are passed over.
class Components {
 public:
  // Reads one component ahead so that last() can answer without scanning. "a//./b/" gives "a",
  // then "b", and last() is already true at "b" in spite of the trailing slash.
  explicit Components(std::string_view path) : path_(path) {
    current_ = scan();
    upcoming_ = scan();
  }

  // The end is a view with a null data pointer; scan skips empty components, so no real one can be
  // taken for it.
  bool done() const { return current_.data() == nullptr; }
  std::string_view current() const { return current_; }
  // Whether no component follows the current one.
  bool last() const { return upcoming_.data() == nullptr; }
  void next() {
    current_ = upcoming_;
    upcoming_ = scan();
  }

 private:
  // Plain loops over the bytes: this runs for every call, on paths of up to
  // 4095 bytes, and the fuzz harnesses should spend their time elsewhere.
  std::string_view scan() {
    const char* const data = path_.data();
    const std::size_t size = path_.size();
    // The start may equal the size, as after "a/", where one empty component is left to skip.
    // Beyond the end the loop is not entered, so further calls keep returning the end mark.
    while (next_start_ <= size) {
      std::size_t end = next_start_;
      while (end < size && data[end] != '/') ++end;
      const std::size_t start = next_start_;
      next_start_ = end + 1;
      const std::size_t length = end - start;
      if (length == 0 || (length == 1 && data[start] == '.')) continue;
      return std::string_view(data + start, length);
    }
    return {};
  }

  // Not a copy: the path's bytes must outlive this object and the views it hands out.
  std::string_view path_;
  std::size_t next_start_ = 0;
  std::string_view current_;
  std::string_view upcoming_;
};

// Why the host would refuse the path before looking at the tree, or 0.
int check_path(std::string_view path, bool& escapes) {
  const char* const data = path.data();
  const std::size_t size = path.size();
  // An absolute path counts as leaving the tree, just like one with a ".." component.
  escapes = size > 0 && data[0] == '/';
  int error = size == 0 ? ENOENT : 0;
  if (size > kLongestPath) error = ENAMETOOLONG;
  std::size_t start = 0;
  while (start <= size) {
    std::size_t end = start;
    while (end < size && data[end] != '/') ++end;
    // Only a component of exactly two dots counts; "..." and "..a" are ordinary names. The loop
    // goes on after a length error so that a later ".." is still noticed.
    if (end - start == 2 && data[start] == '.' && data[start + 1] == '.') escapes = true;
    if (end - start > kLongestComponent && error == 0) error = ENAMETOOLONG;
    start = end + 1;
  }
  return error;
}

}  // namespace

// Finds the parent directory and the last name without requiring that name to exist. An empty name
// with no error means the root itself, as for "."; callers must check for it before looking in the
// parent.
MemoryFileSystem::Place MemoryFileSystem::locate(std::string_view path) const {
  Place place;
  place.error = check_path(path, place.escapes);
  // Replaces a length error too, so an escaping path is refused with EACCES whatever else is wrong
  // with it.
  if (place.escapes) place.error = EACCES;
  if (place.error != 0) return place;
  Node* directory = root_.get();
  Components components(path);
  // The last component is the caller's to look at.
  for (; !components.done() && !components.last(); components.next()) {
    Node* next = directory->child(components.current());
    if (next == nullptr || !next->directory) {
      place.error = next == nullptr ? ENOENT : ENOTDIR;
      return place;
    }
    directory = next;
  }
  place.parent = directory;
  if (!components.done()) place.name = std::string(components.current());
  // back() needs a non-empty path; check_path has already refused an empty one with ENOENT.
  place.trailing_separator = path.back() == '/';
  return place;
}

// The variant for host calls: an escaping path is kept in violations_ as well as refused, so a
// test can find the attempt even if the caller ignores the error.
MemoryFileSystem::Place MemoryFileSystem::locate_for_call(const std::string& path) {
  counters_.path_bytes += path.size();
  Place place = locate(path);
  if (place.escapes) violations_.push_back(path);
  return place;
}

MemoryFileSystem::Node* MemoryFileSystem::find_node(std::string_view path) const {
  Place place = locate(path);
  if (place.error != 0) return nullptr;
  if (place.name.empty()) return place.parent;
  return place.parent->child(place.name);
}

// Makes missing parents on the way. A false result leaves the tree unchanged, because a file in
// the way can only be met before the first missing component: directories made here are empty.
bool MemoryFileSystem::add_directory(std::string_view path) {
  bool escapes = false;
  if (check_path(path, escapes) != 0 || escapes) return false;
  Node* directory = root_.get();
  for (Components components(path); !components.done(); components.next()) {
    Node* next = directory->child(components.current());
    if (next == nullptr) {
      auto made = new_node(true);
      // The pointer is taken before the move; moving the shared_ptr does not move the node, so it
      // stays valid.
      next = made.get();
      directory->children.emplace(std::string(components.current()), std::move(made));
    }
    if (!next->directory) return false;
    directory = next;
  }
  return true;
}

bool MemoryFileSystem::add_file(std::string_view path, ByteVector bytes) {
  if (path.empty() || path.back() == '/') return false;
  const std::size_t cut = path.rfind('/');
  // For "a/b/c.txt" this makes "a/b/". These parents stay even if the file's own name is then
  // refused.
  if (cut != std::string_view::npos && !add_directory(path.substr(0, cut + 1))) return false;
  Place place = locate(path);
  if (place.error != 0 || place.name.empty()) return false;
  Node* existing = place.parent->child(place.name);
  if (existing != nullptr && existing->directory) return false;
  auto made = new_node(false);
  made->bytes = std::move(bytes);
  // An existing file gets a new node instead of new bytes, so open handles and other links keep
  // the old contents, and the new file has another identity.
  place.parent->children[place.name] = std::move(made);
  return true;
}

// Both names end up on the same node, so a write through one shows through the other and status
// reports the same identity. The new name must be free and its parent must exist.
bool MemoryFileSystem::add_link(std::string_view path, std::string_view existing) {
  Place target = locate(existing);
  if (target.error != 0 || target.name.empty()) return false;
  auto found = target.parent->children.find(target.name);
  if (found == target.parent->children.end() || found->second->directory) return false;
  Place place = locate(path);
  if (place.error != 0 || place.name.empty() || place.parent->child(place.name) != nullptr) {
    return false;
  }
  place.parent->children[place.name] = found->second;
  return true;
}

bool MemoryFileSystem::resize_file(std::string_view path, std::uint64_t length) {
  Node* node = find_node(path);
  if (node == nullptr || node->directory) return false;
  // Growing adds zero bytes. Open handles see the new length, since they refer to the same node.
  node->bytes.resize(static_cast<std::size_t>(length));
  return true;
}

// Removes a file behind the program's back: read-only directories are not respected, no space is
// given back and nothing is counted.
bool MemoryFileSystem::remove_file(std::string_view path) {
  Place place = locate(path);
  if (place.error != 0 || place.name.empty()) return false;
  auto found = place.parent->children.find(place.name);
  if (found == place.parent->children.end() || found->second->directory) return false;
  place.parent->children.erase(found);
  return true;
}

bool MemoryFileSystem::set_read_only(std::string_view directory, bool read_only) {
  Node* node = find_node(directory);
  if (node == nullptr || !node->directory) return false;
  node->read_only = read_only;
  return true;
}

// The pointer refers to the live contents, so it must not be kept past a removal or replacement of
// the file.
const MemoryFileSystem::ByteVector* MemoryFileSystem::find_file(std::string_view path) const {
  Node* node = find_node(path);
  if (node == nullptr || node->directory) return nullptr;
  return &node->bytes;
}

bool MemoryFileSystem::is_directory(std::string_view path) const {
  Node* node = find_node(path);
  return node != nullptr && node->directory;
}

// Directories appear with a trailing slash and no bytes, which tells them from empty files. A
// linked file appears once under each name.
std::map<std::string, MemoryFileSystem::ByteVector> MemoryFileSystem::tree() const {
  std::map<std::string, ByteVector> entries;
  // Depth first with an explicit stack: trees made by fuzzed archives may be
  // deep.
  std::vector<std::pair<std::string, const Node*>> pending{{"", root_.get()}};
  while (!pending.empty()) {
    // Copies the pair, because pop_back destroys the element and the loop pushes more.
    auto [prefix, directory] = pending.back();
    pending.pop_back();
    for (const auto& [name, node] : directory->children) {
      if (node->directory) {
        entries[prefix + name + "/"] = {};
        pending.emplace_back(prefix + name + "/", node.get());
      } else {
        entries[prefix + name] = node->bytes;
      }
    }
  }
  return entries;
}

std::string MemoryFileSystem::listing() const {
  std::string text;
  for (const auto& [name, contents] : tree()) text += name + "\n";
  return text;
}

HostResult<FileHandle> MemoryFileSystem::open_for_reading(const std::string& path) {
  Place place = locate_for_call(path);
  if (place.error != 0) return {-1, place.error};
  Node* node = place.name.empty() ? place.parent : place.parent->child(place.name);
  if (node == nullptr) return {-1, ENOENT};
  if (node->directory) return {-1, EISDIR};
  if (place.trailing_separator) return {-1, ENOTDIR};
  // Looks the name up again because the handle needs a share of the node, not the bare pointer. It
  // must be found: the checks above leave only an existing file.
  auto found = place.parent->children.find(place.name);
  const FileHandle handle = next_handle_++;
  handles_[handle] = OpenFile{found->second, path, false, 0};
  return {handle, 0};
}

HostResult<FileHandle> MemoryFileSystem::open_for_writing(const std::string& path, FileMode) {
  auto refuse = [&](int error) -> HostResult<FileHandle> {
    ++counters_.failed_creates;
    return {-1, error};
  };
  // Counts each call, refused paths included, so the hook is told how many attempts came before: 0
  // on the first, 2 on the third.
  const std::uint64_t earlier = creates_++;
  Place place = locate_for_call(path);
  if (place.error != 0) return refuse(place.error);
  if (create_hook_) {
    if (int error = create_hook_(path, earlier); error != 0) return refuse(error);
  }
  if (place.name.empty()) return refuse(EISDIR);
  // Looked up after the hook, so a file the hook adds or removes is taken into account. The parent
  // was found earlier, so the hook must leave that directory in place.
  auto found = place.parent->children.find(place.name);
  if (found != place.parent->children.end()) {
    if (found->second->directory) return refuse(EISDIR);
    if (place.trailing_separator) return refuse(ENOTDIR);
  } else {
    // open(2) with O_CREAT and a trailing slash cannot make a file.
    if (place.trailing_separator) return refuse(EISDIR);
    if (place.parent->read_only) return refuse(EACCES);
    found = place.parent->children.emplace(place.name, new_node(false)).first;
  }
  const FileHandle handle = next_handle_++;
  // An existing file keeps its contents: writing starts at position 0 over the old bytes, and a
  // caller that wants it empty must call truncate.
  handles_[handle] = OpenFile{found->second, path, true, 0};
  return {handle, 0};
}

HostResult<FileHandle> MemoryFileSystem::create_new(const std::string& path, FileMode mode) {
  // A name that exists is refused here; any other name is opened for
  // writing, which creates it or says why not (hooks and counts included).
  const Place place = locate(path);
  // Uses the lookup that records nothing, because open_for_writing records the path itself;
  // otherwise an escaping path would be listed twice.
  if (place.error == 0 && !place.name.empty() &&
      place.parent->children.find(place.name) != place.parent->children.end()) {
    return {-1, EEXIST};
  }
  return open_for_writing(path, mode);
}

HostResult<FileStatus> MemoryFileSystem::status(FileHandle file) {
  auto found = handles_.find(file);
  if (found == handles_.end()) return {{}, EBADF};
  const Node& node = *found->second.node;
  return {FileStatus{node.bytes.size(), FileIdentity{kDevice, node.serial}, true}, 0};
}

int MemoryFileSystem::truncate(FileHandle file) {
  auto found = handles_.find(file);
  if (found == handles_.end() || !found->second.writing) return EBADF;
  // Must come before clear(), which would leave a size of 0 to give back. The handle's position is
  // not reset, so a later write fills the gap before it with zeros.
  give_back_space(found->second.node->bytes.size());
  found->second.node->bytes.clear();
  return 0;
}

HostResult<std::size_t> MemoryFileSystem::read_at(FileHandle file, std::uint64_t position,
                                                  std::span<std::uint8_t> out) {
  auto found = handles_.find(file);
  if (found == handles_.end() || found->second.writing) {
    ++counters_.failed_reads;
    return {0, EBADF};
  }
  const std::uint64_t earlier = counters_.reads++;
  if (read_hook_) {
    // The hook may change the tree, but handles stay where they are.
    if (int error = read_hook_(found->second.path, earlier); error != 0) {
      ++counters_.failed_reads;
      return {0, error};
    }
  }
  // Fetched after the hook, so a hook that resizes the file decides what this read sees.
  const ByteVector& bytes = found->second.node->bytes;
  // Reading 20 bytes at position 90 of a 100-byte file gives 10 and counts as a short read; at or
  // past the end it gives 0 bytes and no error.
  const std::size_t count =
      position >= bytes.size()
          ? 0
          : static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes.size() - position));
  if (count < out.size()) ++counters_.short_reads;
  if (count > 0) std::memcpy(out.data(), bytes.data() + position, count);
  counters_.bytes_read += count;
  return {count, 0};
}

HostResult<std::size_t> MemoryFileSystem::write_all(FileHandle file,
                                                    std::span<const std::uint8_t> data) {
  auto found = handles_.find(file);
  if (found == handles_.end() || !found->second.writing) {
    ++counters_.failed_writes;
    return {0, EBADF};
  }
  OpenFile& open = found->second;
  // With 4 bytes of space left, a write of 10 stores the first 4 and returns 4 with ENOSPC, like a
  // disk filling up midway.
  const std::size_t fits =
      static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), free_space_));
  ByteVector& bytes = open.node->bytes;
  // Only ever grows the file; a write inside the existing length must not cut off what follows.
  if (bytes.size() < open.position + fits)
    bytes.resize(static_cast<std::size_t>(open.position + fits));
  if (fits > 0) std::memcpy(bytes.data() + open.position, data.data(), fits);
  open.position += fits;
  free_space_ -= fits;
  counters_.bytes_written += fits;
  if (fits < data.size()) {
    ++counters_.failed_writes;
    return {fits, ENOSPC};
  }
  return {fits, 0};
}

int MemoryFileSystem::close(FileHandle file) {
  // Drops the handle's share of the node, which frees a file whose names are already gone. Handle
  // numbers are not used again, so a second close gives EBADF.
  return handles_.erase(file) == 1 ? 0 : EBADF;
}

// Takes files and empty directories alike, whereas remove_name refuses directories. The root
// cannot be removed and gives EBUSY.
int MemoryFileSystem::remove(const std::string& path) {
  Place place = locate_for_call(path);
  if (place.error != 0) return place.error;
  if (place.name.empty()) return EBUSY;
  auto found = place.parent->children.find(place.name);
  if (found == place.parent->children.end()) return ENOENT;
  if (found->second->directory && !found->second->children.empty()) return ENOTEMPTY;
  if (place.parent->read_only) return EACCES;
  // A count of 1 means that no link or open handle still holds the bytes; otherwise nothing is
  // given back. It has to be read before the erase, which ends the node.
  if (found->second.use_count() == 1) give_back_space(found->second->bytes.size());
  place.parent->children.erase(found);
  return 0;
}

int MemoryFileSystem::remove_name(const std::string& path) {
  Place place = locate_for_call(path);
  if (place.error != 0) return place.error;
  if (place.name.empty() || place.trailing_separator) return EISDIR;
  auto found = place.parent->children.find(place.name);
  if (found == place.parent->children.end()) return ENOENT;
  if (found->second->directory) return EISDIR;
  if (place.parent->read_only) return EACCES;
  if (found->second.use_count() == 1) give_back_space(found->second->bytes.size());
  place.parent->children.erase(found);
  return 0;
}

std::optional<std::uint64_t> MemoryFileSystem::free_space(const std::string&) {
  // UINT64_MAX stands for no known limit, so no figure is reported.
  if (free_space_ == UINT64_MAX) return std::nullopt;
  return free_space_;
}

void MemoryFileSystem::give_back_space(std::uint64_t bytes) {
  // Capped one below UINT64_MAX, so that returned space cannot add up to the value that means no
  // limit.
  if (free_space_ != UINT64_MAX) free_space_ += std::min(bytes, UINT64_MAX - 1 - free_space_);
}

// Makes one level only: a missing parent gives ENOENT from the lookup, unlike add_directory. The
// call is counted before any check, so refused ones count too.
int MemoryFileSystem::make_directory(const std::string& path, FileMode) {
  ++counters_.make_directory_calls;
  Place place = locate_for_call(path);
  if (place.error != 0) return place.error;
  if (place.name.empty()) return EEXIST;
  if (place.parent->child(place.name) != nullptr) return EEXIST;
  if (place.parent->read_only) return EACCES;
  place.parent->children.emplace(place.name, new_node(true));
  return 0;
}

}  // namespace quarvel
