// The one place where a path built from archive names meets the file system:
// it is mapped to the host's form, its directories are made, and its file is
// written. Containment is decided before a path gets here.
#pragma once

#include <string>
#include <string_view>

#include "extract/directory_cache.h"
#include "support/host/host.h"
#include "support/output_files.h"

namespace quarvel {

class OutputTree final : public OutputFiles {
 public:
  explicit OutputTree(FileSystem& files) : files_(files) {}

  // Creates every directory along the archive path before its last component.
  // Directories made earlier in the run are not asked for again, so deep
  // trees cost one request per new directory rather than one per level and
  // entry.
  void make_path(std::string_view archive_path);

  void write_file(std::string_view archive_name, std::initializer_list<Bytes> pieces) override;
  std::string display_name(std::string_view archive_name) const override;

 private:
  FileSystem& files_;
  DirectoryCache directories_;
};

}  // namespace quarvel
