// A zlib stream made for speed: deflate blocks whose only matches repeat the
// bytes one fixed distance back (a pixel's width in a filtered image row),
// with Huffman codes fitted to each piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"

namespace quarvel {

class RepeatDeflater {
 public:
  // `distance`, 1 to 4: how far back a match looks.
  explicit RepeatDeflater(unsigned distance = 1);

  // Starts a new stream, keeping the memory of the last.
  void restart(unsigned distance);

  // The most bytes add() keeps for a piece of `size` bytes (about what
  // stored blocks take), and the room it needs to work in.
  static std::size_t most_written(std::size_t size);
  static std::size_t room_for(std::size_t size);

  // Compresses `piece` into `room` (at least room_for(piece.size()) bytes)
  // and returns how many bytes of it hold the stream's next bytes: first the
  // zlib header, and after the `last` piece the end of the stream and its
  // checksum. The same pieces make the same bytes on every host. Matches stay inside a piece;
  // pieces of a few tens of KiB or more keep the cost of each block's codes small.
  std::size_t add(Bytes piece, bool last, std::span<std::uint8_t> room);

  // The memory kept between pieces and streams.
  std::size_t kept_bytes() const { return matches_.capacity() * sizeof(Match); }

 private:
  struct Match {
    std::uint32_t start;
    std::uint32_t length;
  };
  class BitWriter;

  void find_matches(Bytes piece);
  void write_block(Bytes piece, bool last, BitWriter& out);

  unsigned distance_ = 1;
  bool started_ = false;
  std::uint32_t adler_ = 1;
  std::uint64_t pending_bits_ = 0;  // the bits of a byte not yet complete
  unsigned pending_count_ = 0;
  std::vector<Match> matches_;
};

}  // namespace quarvel
