// Large data copied a piece at a time through one buffer, so that a copy
// holds the buffer's size in memory whatever the size of what it copies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "base/bytes.h"

namespace quarvel {

// Copies the bytes from `from` up to `size` of a source, a piece of at most
// `buffer.size()` bytes at a time: `read(position, piece)` fills `piece` with
// the source's bytes from `position` on (it may say with false that the
// source ended short, which ends the copy there), then `write(piece)` takes
// them. Returns how far the copy got: `size`, or where a read came up short.
template <typename Read, typename Write>
std::uint64_t copy_in_chunks(std::uint64_t from, std::uint64_t size, MutableBytes buffer,
                             Read&& read, Write&& write) {
  std::uint64_t done = from;
  while (done < size && !buffer.empty()) {
    const MutableBytes piece =
        buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done)));
    if constexpr (std::is_void_v<decltype(read(done, piece))>) {
      read(done, piece);
    } else if (!read(done, piece)) {
      break;
    }
    write(Bytes(piece));
    done += piece.size();
  }
  return done;
}

}  // namespace quarvel
