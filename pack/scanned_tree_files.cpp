/*
 * Scanning records each regular file's identity by path, and a later open checks the opened handle
 * against that record, so only paths scanned beforehand are checked.
 */
#include "pack/scanned_tree_files.h"

#include "pack/refusal.h"

namespace quarvel {
namespace {

constexpr const char* kReplaced = "replaced since the tree was scanned";

}  // namespace

TreeDirectory ScannedTreeFiles::scan(const std::string& root) {
  return scan_tree(root, &seen_);
}

HostResult<FileHandle> ScannedTreeFiles::open_for_reading(const std::string& path) {
  const auto seen = seen_.find(path);
  if (seen == seen_.end()) return inner().open_for_reading(path);
  const HostResult<FileHandle> opened = inner().open_in_place(path);
  if (!opened.ok()) {
    if (opened.error == host::error_is_a_link()) refuse(path, kReplaced);
    return opened;
  }
  // Status comes from the open handle, not the path, so renaming something over the path now
  // cannot alter what is compared.
  const HostResult<FileStatus> status = inner().status(opened.value);
  if (status.ok() && status.value.regular && status.value.identity == seen->second) return opened;
  // Closed before either failure exit, since the caller never receives this handle.
  inner().close(opened.value);
  if (!status.ok()) return {-1, status.error};
  refuse(path, kReplaced);
}

}  // namespace quarvel
