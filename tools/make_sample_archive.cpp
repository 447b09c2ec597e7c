// Writes the bundled sample archive, made entirely by the project's own
// builders. With --expected DIR it also writes what extracting it must give:
// DIR/manifest.tsv (path, width, height, bits per pixel, pixel file) and one
// file of visible RGB pixels per image, for checks by an image library.
#include <cstdio>
#include <string>

#include "tools/testkit/sample_archive.h"

namespace {

bool write_file(const std::string& path, const quarvel::testkit::ByteVector& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool with_expected = argc == 4 && std::string(argv[2]) == "--expected";
  if (argc != 2 && !with_expected) {
    std::fprintf(stderr, "usage: %s <output.qvx> [--expected DIR]\n", argv[0]);
    return 2;
  }
  const quarvel::testkit::SampleArchive sample = quarvel::testkit::sample_archive();
  if (!write_file(argv[1], sample.bytes)) return 1;
  if (!with_expected) return 0;

  const std::string dir = argv[3];
  std::string manifest;
  for (std::size_t i = 0; i < sample.images.size(); ++i) {
    const auto& image = sample.images[i];
    const std::string pixels = "image" + std::to_string(i) + ".rgb";
    if (!write_file(dir + "/" + pixels, image.rgb)) return 1;
    manifest += image.path + "\t" + std::to_string(image.width) + "\t" +
                std::to_string(image.height) + "\t" + std::to_string(image.bits_per_pixel) + "\t" +
                pixels + "\n";
  }
  return write_file(dir + "/manifest.tsv",
                    quarvel::testkit::ByteVector(manifest.begin(), manifest.end()))
             ? 0
             : 1;
}
