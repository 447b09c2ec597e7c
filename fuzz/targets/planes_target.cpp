// The two plane decoders on any stream, with the pixel array's size and the
// bytes per pixel taken from the input's first three bytes:
//   byte 0   bit 0: 0 run-length, 1 back-reference; bits 1-2: 1, 3, 4 or 2
//            bytes per pixel (2 is refused by both)
//   byte 1-2 the pixel array's size
//   then     the stream, as a record holds it from offset 64
// After every input: a decoder answers as the plainest reference decoder
// does, and leaves the same pixels when it decodes; what it reports it read
// lies inside the stream; it wrote only where its planes reached, the same
// bytes whatever the array held before, and in each plane a run of positions
// from the plane's first; and an array it decoded whole comes back the same
// through the project's encoder and the decoder again.
#include <algorithm>
#include <string>
#include <vector>

#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/lz_planes.h"
#include "codecs/engine/plane_layout.h"
#include "codecs/engine/rle_plane_encoder.h"
#include "codecs/engine/rle_planes.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/invariant.h"
#include "tools/testkit/reference_plane_decoders.h"

namespace quarvel::fuzzing {

void fuzz_planes(Bytes input) {
  if (input.size() < 3) return;
  const bool back_reference = (input[0] & 1) != 0;
  constexpr std::uint32_t kDepths[] = {1, 3, 4, 2};
  const std::uint32_t bytes_per_pixel = kDepths[(input[0] >> 1) & 3];
  const std::size_t size = *load_u16(input, 1);
  const Bytes source = input.subspan(3);
  auto decode = [&](Bytes stream, MutableBytes pixels) {
    return back_reference ? decode_lz_planes(stream, pixels, bytes_per_pixel)
                          : decode_rle_planes(stream, pixels, bytes_per_pixel);
  };

  std::vector<std::uint8_t> zeros(size, 0x00);
  std::vector<std::uint8_t> ones(size, 0xFF);
  std::vector<std::uint8_t> reference(size, 0x00);
  const std::optional<std::size_t> read = decode(source, zeros);
  const std::optional<std::size_t> read_again = decode(source, ones);
  const std::optional<std::size_t> expected =
      back_reference ? testkit::reference_decode_lz_planes(source, reference, bytes_per_pixel)
                     : testkit::reference_decode_rle_planes(source, reference, bytes_per_pixel);
  require(read == expected, "the decoder and the reference decoder disagree on the stream");
  require(read == read_again, "the result depends on what the array held");
  if (!read) return;
  require(bytes_per_pixel != 2, "a depth of 2 bytes was decoded");
  require(*read <= source.size(), "the decoder read past the stream");
  if (zeros != reference) {
    const auto differ = std::mismatch(zeros.begin(), zeros.end(), reference.begin()).first;
    require(false, "the decoder and the reference decoder left different pixels from byte " +
                       std::to_string(differ - zeros.begin()) + " of " +
                       std::to_string(zeros.size()));
  }

  for (std::size_t plane = 0; plane < bytes_per_pixel; ++plane) {
    bool reached = true;
    for (std::size_t position = plane; position < size; position += bytes_per_pixel) {
      const bool same = zeros[position] == ones[position];
      require(same || (zeros[position] == 0x00 && ones[position] == 0xFF),
              "a position holds neither a decoded sample nor what it held");
      require(!same || reached, "a plane's decoded positions do not start at its first");
      reached = reached && same;
    }
  }

  // Whatever the stream coded, the whole array it left must survive the
  // encoder and the decoder.
  const std::vector<std::uint8_t> encoded = back_reference
                                                ? encode_lz_planes(zeros, bytes_per_pixel).value()
                                                : encode_rle_planes(zeros, bytes_per_pixel).value();
  std::vector<std::uint8_t> decoded(size, 0x00);
  const std::optional<std::size_t> used = decode(encoded, decoded);
  require(used == encoded.size(), "an encoded array did not decode to its end");
  require(decoded == zeros, "an encoded array decoded to something else");
}

}  // namespace quarvel::fuzzing
