// The fast deflate, checked by an independent decoder (zlib's inflate, which
// also checks the stream's Adler-32) on pieces that reach its edges: runs at
// and around the shortest and longest match, repeats at every distance,
// incompressible bytes in stored blocks of at most 64 KiB, pieces shorter
// than the distance, and an empty last piece.
#include "codecs/picture/repeat_deflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  ByteVector bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random() >> 24);
  return bytes;
}

// Runs of one byte or of one pixel of `distance` bytes, of every length from
// 1 to 300 (so around 3, 4, 258 and 259), between literals.
ByteVector runs_of_every_length(unsigned distance) {
  ByteVector bytes;
  std::mt19937 random(distance);
  for (std::size_t length = 1; length <= 300; ++length) {
    const ByteVector pixel = noise(distance, static_cast<std::uint32_t>(length));
    for (std::size_t i = 0; i < length + distance; ++i) bytes.push_back(pixel[i % distance]);
    for (int literal = 0; literal < 3; ++literal) {
      bytes.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  return bytes;
}

ByteVector compressed(const std::vector<ByteVector>& pieces, unsigned distance) {
  RepeatDeflater deflater(distance);
  ByteVector stream;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    ByteVector room(RepeatDeflater::room_for(pieces[i].size()));
    const std::size_t written = deflater.add(pieces[i], i + 1 == pieces.size(), room);
    EXPECT_LE(written, RepeatDeflater::most_written(pieces[i].size()));
    stream.insert(stream.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(written));
  }
  return stream;
}

// The stream inflated, or a message saying why it could not be.
std::string inflated(const ByteVector& stream, ByteVector& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "no inflater";
  out.assign(64 << 20, 0);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  const std::string why = status == Z_STREAM_END ? ""
                          : z.msg != nullptr     ? z.msg
                                                 : "status " + std::to_string(status);
  const uInt left = z.avail_in;
  inflateEnd(&z);
  if (why.empty() && left != 0) return std::to_string(left) + " bytes after the stream";
  return why;
}

struct StreamCase {
  const char* name;
  std::vector<ByteVector> pieces;
  unsigned distance;
  double most_of_input;  // the stream's size at most this share of the input
};

class RepeatDeflaterStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(RepeatDeflaterStreams, InflateToTheirInputAndCompressWhatRepeats) {
  const StreamCase& c = GetParam();
  const ByteVector stream = compressed(c.pieces, c.distance);
  ByteVector input;
  for (const ByteVector& piece : c.pieces) input.insert(input.end(), piece.begin(), piece.end());
  ByteVector out;
  ASSERT_EQ(inflated(stream, out), "");
  EXPECT_TRUE(out == input) << out.size() << " bytes against " << input.size();
  EXPECT_LE(static_cast<double>(stream.size()),
            c.most_of_input * static_cast<double>(input.size()) + 16);
}

std::vector<StreamCase> stream_cases() {
  std::vector<StreamCase> cases;
  cases.push_back({"EmptyStream", {ByteVector{}}, 4, 0});
  cases.push_back({"EmptyLastPiece", {ByteVector(1000, 7), ByteVector{}}, 1, 0.05});
  cases.push_back({"PiecesShorterThanTheDistance", {{1}, {2, 3}, {4, 5, 6}}, 4, 10});
  cases.push_back({"ZerosInPieces", {ByteVector(300000, 0), ByteVector(70000, 0)}, 4, 0.01});
  // Noise goes in stored blocks: 200,000 bytes take four.
  cases.push_back({"Noise", {noise(200000, 1)}, 4, 1.001});
  cases.push_back({"NoiseThenZeros", {noise(70000, 2), ByteVector(70000, 0)}, 3, 0.51});
  for (unsigned distance = 1; distance <= 4; ++distance) {
    cases.push_back({"RunsOfEveryLength", {runs_of_every_length(distance)}, distance, 0.5});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatDeflaterStreams, testing::ValuesIn(stream_cases()),
                         [](const testing::TestParamInfo<StreamCase>& param) {
                           return std::string(param.param.name) +
                                  std::to_string(param.param.distance);
                         });

}  // namespace
}  // namespace quarvel
