// Writes the bundled sample archive: a small directory tree made entirely by
// the project's own builders.
#include <cstdio>

#include "tools/testkit/sample_archive.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.qvx>\n", argv[0]);
    return 2;
  }
  auto bytes = quarvel::testkit::sample_archive();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
