// The file system as the packer reads a tree through it. Each file the scan
// found is opened as its name stands, links not followed and pipes not
// waited on, and must be the very regular file the scan saw: a file replaced
// meanwhile (by a link to a file elsewhere, a pipe, another file) is refused
// with one line rather than packed. Everything else passes through.
#pragma once

#include <string>

#include "host/forwarding_file_system.h"
#include "host/host.h"
#include "pack/tree_scan.h"

namespace quarvel {

class ScannedTreeFiles final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // scan_tree, remembering which file each regular file was.
  TreeDirectory scan(const std::string& root);

  HostResult<FileHandle> open_for_reading(const std::string& path) override;

 private:
  ScannedIdentities seen_;
};

}  // namespace quarvel
