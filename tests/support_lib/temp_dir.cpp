#include "tests/support_lib/temp_dir.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace quarvel::testing_support {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate =
        std::filesystem::temp_directory_path() /
        ("quarvel-test-" + std::to_string(seed()) + "-" + std::to_string(counter.fetch_add(1)));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path utf8_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_string(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

void TempDir::write(const std::string& relative, const ByteVector& bytes) const {
  std::ofstream out(path_ / utf8_path(relative), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + relative);
}

ByteVector TempDir::read(const std::string& relative) const {
  return read_file(path_ / utf8_path(relative));
}

ByteVector read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, ByteVector> TempDir::tree() const {
  std::map<std::string, ByteVector> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(path_)) {
    std::string relative = utf8_string(std::filesystem::relative(item.path(), path_));
    if (item.is_directory()) {
      files[relative + "/"] = {};
    } else {
      files[relative] = read_file(item.path());
    }
  }
  return files;
}

std::string TempDir::listing() const {
  std::string text;
  for (const auto& [name, contents] : tree()) text += name + "\n";
  return text;
}

}  // namespace quarvel::testing_support
