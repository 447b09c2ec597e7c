// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quarvel::testing_support {

using ByteVector = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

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
