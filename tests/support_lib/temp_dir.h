// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quarvel::testing_support {

using ByteVector = std::vector<std::uint8_t>;

// A path named in UTF-8, and a path's name in UTF-8 with "/" between its
// components: the same bytes as the POSIX host has them, and on Windows the
// same text instead of the system code page's rendering of it.
std::filesystem::path utf8_path(const std::string& utf8);
std::string utf8_string(const std::filesystem::path& path);

class TempDir {
 public:
  // Below the system's temporary directory, or below `parent`.
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path in UTF-8, as the programs under test take it.
  std::string str() const { return utf8_string(path_); }

  // Relative paths are UTF-8 with "/" between components, on every host.
  void write(const std::string& relative, const ByteVector& bytes) const;
  ByteVector read(const std::string& relative) const;

  // Every regular file below the directory (relative path, contents) and every
  // directory (relative path with a trailing "/", no contents).
  std::map<std::string, ByteVector> tree() const;
  // The same, paths only, one per line in order: easy to compare and to read.
  std::string listing() const;

 private:
  std::filesystem::path path_;
};

ByteVector read_file(const std::filesystem::path& path);

}  // namespace quarvel::testing_support
