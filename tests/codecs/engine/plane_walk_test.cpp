// The shared plane walk against the plainest decoders (one plane after the
// other, one store per sample): the same result and the same pixels on
// encoded images of sizes around the walk's band boundaries, on the same
// streams cut short and with bytes changed, which exercise every refusal,
// and on a plane whose last token reaches past its stated end, where the
// walk must start the next plane later than stated.
#include "codecs/engine/plane_walk.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "base/bytes.h"
#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/lz_planes.h"
#include "codecs/engine/rle_plane_encoder.h"
#include "codecs/engine/rle_planes.h"
#include "tests/codecs/engine/plane_test_support.h"
#include "tools/testkit/byte_writer.h"
#include "tools/testkit/pixel_patterns.h"
#include "tools/testkit/reference_plane_decoders.h"

namespace quarvel {
namespace {

using namespace plane_tests;

struct Coding {
  const char* name;
  std::optional<ByteVector> (*encode)(Bytes pixels, std::uint32_t bytes_per_pixel);
  PlaneDecoder decode;
  PlaneDecoder reference;
};

const Coding kCodings[] = {
    {"run-length", encode_rle_planes, decode_rle_planes, testkit::reference_decode_rle_planes},
    {"back-reference", encode_lz_planes, decode_lz_planes, testkit::reference_decode_lz_planes},
};

void expect_same_as_reference(const Coding& coding, const ByteVector& stream,
                              std::size_t pixel_bytes, std::uint32_t bytes_per_pixel) {
  const Decoded expected = decode_with(coding.reference, stream, pixel_bytes, bytes_per_pixel);
  const Decoded decoded = decode_with(coding.decode, stream, pixel_bytes, bytes_per_pixel);
  ASSERT_EQ(decoded.consumed, expected.consumed);
  if (decoded.consumed) {
    ASSERT_EQ(decoded.pixels, expected.pixels);
  }
}

TEST(PlaneWalk, DecodesAsTheReferenceAroundBandBoundaries) {
  constexpr std::size_t kBand = plane_walk::kBandSamples;
  for (const Coding& coding : kCodings) {
    for (const std::uint32_t bytes_per_pixel : {1u, 3u, 4u}) {
      // Sizes that end a plane just before, at and after a band's end, and
      // ones whose last group is partial.
      for (const std::size_t groups :
           {std::size_t{0}, std::size_t{1}, kBand - 1, kBand, kBand + 1, 3 * kBand + 77}) {
        for (const std::size_t extra : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
          const std::size_t size = groups * bytes_per_pixel + extra;
          for (const auto pattern :
               {testkit::PixelPattern::random, testkit::PixelPattern::runs,
                testkit::PixelPattern::gradient, testkit::PixelPattern::periodic}) {
            SCOPED_TRACE(std::string(coding.name) + " " + std::to_string(bytes_per_pixel) +
                         " bytes per pixel, " + std::to_string(size) + " bytes, " +
                         testkit::pixel_pattern_name(pattern));
            const ByteVector pixels = testkit::make_pixels(pattern, size, 11);
            const ByteVector stream = coding.encode(pixels, bytes_per_pixel).value();
            expect_same_as_reference(coding, stream, size, bytes_per_pixel);
            // The same stream into a smaller and a larger array: planes that
            // code too much, and planes that leave positions unwritten.
            if (size > 0) expect_same_as_reference(coding, stream, size - 1, bytes_per_pixel);
            expect_same_as_reference(coding, stream, size + 2 * kBand + 5, bytes_per_pixel);
          }
        }
      }
    }
  }
}

TEST(PlaneWalk, RefusesAndAcceptsAsTheReferenceOnDamagedStreams) {
  std::mt19937 rng(20261224);
  for (const Coding& coding : kCodings) {
    for (const std::uint32_t bytes_per_pixel : {1u, 3u, 4u}) {
      const std::size_t size = (plane_walk::kBandSamples + 13) * bytes_per_pixel;
      for (const auto pattern : {testkit::PixelPattern::random, testkit::PixelPattern::runs,
                                 testkit::PixelPattern::periodic}) {
        const ByteVector pixels = testkit::make_pixels(pattern, size, 5);
        const ByteVector stream = coding.encode(pixels, bytes_per_pixel).value();
        for (int trial = 0; trial < 200; ++trial) {
          SCOPED_TRACE(std::string(coding.name) + " " + std::to_string(bytes_per_pixel) +
                       " bytes per pixel, " + testkit::pixel_pattern_name(pattern) + ", trial " +
                       std::to_string(trial));
          ByteVector damaged = stream;
          // Cut it short, or change one to three bytes (headers included).
          if (trial % 4 == 0) {
            damaged.resize(rng() % (damaged.size() + 1));
          } else {
            for (int change = 0; change <= trial % 3; ++change) {
              const std::size_t at = trial % 8 == 1
                                         ? rng() % std::min<std::size_t>(damaged.size(), 8)
                                         : rng() % damaged.size();
              damaged[at] = static_cast<std::uint8_t>(rng());
            }
          }
          expect_same_as_reference(coding, damaged, size, bytes_per_pixel);
        }
      }
    }
  }
}

// Planes that end in different bands: planes 0 and 1 code nothing and plane
// 2 goes on over two band boundaries, its back-references reaching into the
// band before, where the walk keeps its history.
TEST(PlaneWalk, DecodesAsTheReferenceWhenOnePlaneOutlastsTheOthers) {
  constexpr std::size_t kSamples = 2 * plane_walk::kBandSamples + 100;
  for (const Coding& coding : kCodings) {
    const bool back_reference = coding.decode == decode_lz_planes;
    for (const auto pattern : {testkit::PixelPattern::periodic, testkit::PixelPattern::runs}) {
      SCOPED_TRACE(std::string(coding.name) + ", " + testkit::pixel_pattern_name(pattern));
      testkit::ByteWriter writer;
      for (int empty = 0; empty < 2; ++empty) {
        // A back-reference plane's length counts its 5-byte header.
        if (back_reference)
          writer.u8(0).u32(5);
        else
          writer.u32(0);
      }
      const ByteVector last_plane = testkit::make_pixels(pattern, kSamples, 3);
      writer.bytes(coding.encode(last_plane, 1).value());
      expect_same_as_reference(coding, writer.take(), 3 * kSamples, 3);
    }
  }
}

// Two streams whose plane 0 states one byte less than its last token takes:
// read from the stated end, the rest decodes too, into other pixels (plane 1
// gains a sample) or far past what the real planes reach (plane 2 gains runs
// of 0x55 from the bytes after the planes). The real planes give each plane
// two samples at most and take 16 bytes.
TEST(PlaneWalk, DecodesFromTheRealStartsWhenAPlaneStartsLaterThanStated) {
  const auto stream = [](std::uint8_t run_value, bool long_tail) {
    testkit::ByteWriter writer;
    writer.u32(1).u8(0xFF).u8(run_value);  // plane 0: a run of 2 in a token of 2 bytes
    writer.u32(0);                         // plane 1: empty
    writer.u32(2).u8(0xFF).u8(0x07);       // plane 2: a run of 2
    if (long_tail) {
      // Read from one byte early, plane 2 states 512 token bytes: a literal,
      // a stretch of 8, then runs of 129.
      writer.bytes(repeated(8, 0x33));
      for (int run = 0; run < 251; ++run) writer.u8(0x80).u8(0x55);
    }
    return writer.take();
  };
  const struct {
    const char* name;
    ByteVector stream;
    std::size_t pixel_bytes;
  } cases[] = {{"another sample", stream(0x01, false), 6},
               {"runs far past the planes", stream(0x00, true), 3 * 33000}};
  const Coding& run_length = kCodings[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = decode_with(run_length.decode, c.stream, c.pixel_bytes, 3);
    EXPECT_EQ(decoded.consumed, 16u);
    expect_same_as_reference(run_length, c.stream, c.pixel_bytes, 3);
  }
}

}  // namespace
}  // namespace quarvel
