#include "tests/support_lib/temp_dir.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>

namespace quarvel::testing_support {
namespace {

// The directory as the walks and files below name it. Windows gives paths past 260
// characters only in the \\?\ form of the full path, which trees the tests
// make reach.
std::filesystem::path walk_root(const std::filesystem::path& path) {
#if defined(_WIN32)
  std::filesystem::path full = std::filesystem::absolute(path);
  return std::filesystem::path(L"\\\\?\\" + full.make_preferred().wstring());
#else
  return path;
#endif
}

// A file named by a UTF-8 path relative to the directory. The \\?\ form takes
// no "/" between components.
std::filesystem::path below_root(const std::filesystem::path& path, const std::string& relative) {
  std::u8string name(relative.begin(), relative.end());
  return (walk_root(path) / std::filesystem::path(name)).make_preferred();
}

// An item found below `root`, named from there. Lexical work on the native
// strings: the \\?\ form is beyond what path decomposition takes apart.
std::filesystem::path below(const std::filesystem::path& item, const std::filesystem::path& root) {
  const auto& name = item.native();
  const auto& prefix = root.native();
  if (name.compare(0, prefix.size(), prefix) != 0) return item;
  std::size_t start = prefix.size();
  while (start < name.size() && (name[start] == '/' || name[start] == '\\')) ++start;
  return std::filesystem::path(name.substr(start));
}

}  // namespace

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = parent / ("quarvel-test-" + std::to_string(seed()) + "-" +
                               std::to_string(counter.fetch_add(1)));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  const std::filesystem::path root = walk_root(path_);
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(root, ignored);
}

std::filesystem::path utf8_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_string(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

void TempDir::write(const std::string& relative, const ByteVector& bytes) const {
  std::ofstream out(below_root(path_, relative), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + relative);
}

ByteVector TempDir::read(const std::string& relative) const {
  return read_file(below_root(path_, relative));
}

ByteVector read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // In one piece: a byte-wise read of a large output costs seconds in the
  // sanitizer builds.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  ByteVector bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in && !bytes.empty()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

std::map<std::string, ByteVector> TempDir::tree() const {
  std::map<std::string, ByteVector> files;
  const std::filesystem::path root = walk_root(path_);
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string relative = utf8_string(below(item.path(), root));
    if (item.is_directory()) {
      files[relative + "/"] = {};
    } else {
      files[relative] = read_file(item.path());
    }
  }
  return files;
}

std::string TempDir::listing() const {
  // The names alone: the files' bytes are not read.
  std::set<std::string> names;
  const std::filesystem::path root = walk_root(path_);
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = utf8_string(below(item.path(), root));
    names.insert(item.is_directory() ? relative + "/" : relative);
  }
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

}  // namespace quarvel::testing_support
