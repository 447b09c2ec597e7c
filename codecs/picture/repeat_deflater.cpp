#include "codecs/picture/repeat_deflater.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codecs/picture/adler32.h"
#include "codecs/picture/huffman_lengths.h"
#include "codecs/sse2.h"

namespace quarvel {
namespace {

constexpr unsigned kShortestMatch = 4;  // shorter repeats cost about what literals do
constexpr std::uint32_t kLongestMatch = 258;
constexpr std::size_t kLongestStoredBlock = 65535;
constexpr unsigned kEndOfBlock = 256;
constexpr std::size_t kLiteralLengthSymbols = 286;
constexpr std::size_t kDistanceSymbols = 30;
constexpr std::size_t kCodeLengthSymbols = 19;
constexpr unsigned kLongestCode = 15;
// Literal and length codes are kept a bit shorter than deflate allows, so
// that four fit in a 64-bit store with a partial byte: hardly a loss, as
// only very rare symbols get such codes.
constexpr unsigned kLongestLiteralCode = 14;
constexpr unsigned kLongestCodeLengthCode = 7;
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The length symbol of a match, its extra bits and their value.
struct LengthCode {
  std::uint16_t symbol = 0;
  std::uint8_t extra_bits = 0;
  std::uint8_t extra = 0;
};

constexpr std::array<LengthCode, kLongestMatch + 1> make_length_codes() {
  constexpr std::array<std::uint16_t, 28> bases = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                                   15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                                   67, 83, 99, 115, 131, 163, 195, 227};
  std::array<LengthCode, kLongestMatch + 1> codes{};
  for (unsigned code = 0; code < bases.size(); ++code) {
    const unsigned extra_bits = code < 8 ? 0 : (code - 4) / 4;
    for (unsigned extra = 0; extra < (1U << extra_bits); ++extra) {
      const unsigned length = bases[code] + extra;
      if (length >= kLongestMatch) break;  // 258 has a symbol of its own
      codes[length] = {static_cast<std::uint16_t>(257 + code),
                       static_cast<std::uint8_t>(extra_bits), static_cast<std::uint8_t>(extra)};
    }
  }
  codes[kLongestMatch] = {285, 0, 0};
  return codes;
}
constexpr std::array<LengthCode, kLongestMatch + 1> kLengthCodes = make_length_codes();

// The codes of canonical prefix code lengths, bit-reversed as deflate sends
// them (first bit lowest).
template <std::size_t N>
std::array<std::uint16_t, N> canonical_codes(const std::array<std::uint8_t, N>& lengths) {
  std::array<std::uint16_t, kLongestCode + 2> per_length{};
  for (const std::uint8_t length : lengths) ++per_length[length];
  per_length[0] = 0;
  std::array<std::uint16_t, kLongestCode + 2> next{};
  unsigned code = 0;
  for (unsigned length = 1; length <= kLongestCode; ++length) {
    code = (code + per_length[length - 1]) << 1;
    next[length] = static_cast<std::uint16_t>(code);
  }
  std::array<std::uint16_t, N> codes{};
  for (std::size_t symbol = 0; symbol < N; ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    unsigned value = next[length]++;
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < length; ++bit, value >>= 1)
      reversed = (reversed << 1) | (value & 1);
    codes[symbol] = static_cast<std::uint16_t>(reversed);
  }
  return codes;
}

// The code lengths of a dynamic block's two codes, run-length coded with the
// symbols 16 (repeat the last length 3 to 6 times), 17 (3 to 10 zeros) and
// 18 (11 to 138 zeros).
struct CodeLengthSymbol {
  std::uint8_t symbol;
  std::uint8_t extra;
};

constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};

std::size_t code_length_symbols(std::span<const std::uint8_t> lengths,
                                std::span<CodeLengthSymbol> symbols) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < lengths.size();) {
    const std::uint8_t length = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == length) ++run;
    i += run;
    if (length == 0) {
      for (; run >= 11; run -= std::min<std::size_t>(run, 138)) {
        symbols[count++] = {18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)};
      }
      if (run >= 3) {
        symbols[count++] = {17, static_cast<std::uint8_t>(run - 3)};
        run = 0;
      }
    } else {
      symbols[count++] = {length, 0};
      --run;
      for (; run >= 3; run -= std::min<std::size_t>(run, 6)) {
        symbols[count++] = {16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)};
      }
    }
    for (; run > 0; --run) symbols[count++] = {length, 0};
  }
  return count;
}

// Where the next repeat of kShortestMatch bytes or more starts, at `from` or
// after it: the first position whose bytes equal those `distance` before it;
// `size` when there is none.
std::size_t next_repeat(const std::uint8_t* bytes, std::size_t from, std::size_t size,
                        unsigned distance) {
  std::size_t at = from;
#ifdef QUARVEL_SSE2
  // Each step compares 32 bytes and decides the 29 positions whose four
  // bytes lie among them.
  const auto equal_mask = [&](std::size_t offset) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
    const __m128i back =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset - distance));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, back)));
  };
  for (; at + 32 <= size; at += 33 - kShortestMatch) {
    const std::uint32_t equal = equal_mask(at) | (equal_mask(at + 16) << 16);
    std::uint32_t starts = equal;
    for (unsigned k = 1; k < kShortestMatch; ++k) starts &= equal >> k;
    if (starts != 0) return at + static_cast<unsigned>(std::countr_zero(starts));
  }
#endif
  for (; at + kShortestMatch <= size; ++at) {
    unsigned k = 0;
    while (k < kShortestMatch && bytes[at + k] == bytes[at + k - distance]) ++k;
    if (k == kShortestMatch) return at;
  }
  return size;
}

// How many bytes from `at` on equal those `distance` before them.
std::size_t repeat_length(const std::uint8_t* bytes, std::size_t at, std::size_t size,
                          unsigned distance) {
  std::size_t length = 0;
#ifdef QUARVEL_SSE2
  for (; at + length + 16 <= size; length += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + length));
    const __m128i back =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + length - distance));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, back)));
    if (equal != 0xFFFFU) return length + static_cast<unsigned>(std::countr_one(equal));
  }
#endif
  while (at + length < size && bytes[at + length] == bytes[at + length - distance]) ++length;
  return length;
}

// Literal counts from a sample: every fifth byte of a piece (so every
// channel of 3- and 4-byte pixels), in two tables so that a run of one byte
// does not wait on one counter. Every byte value is counted once more, so
// that each has a code whatever the sample missed.
class SampledByteCounts {
 public:
  static constexpr std::size_t kStep = 5;

  // The bytes of `piece` from `from` to `to`.
  void add(const std::uint8_t* piece, std::size_t from, std::size_t to) {
    std::size_t i = from + (kStep - from % kStep) % kStep;
    for (; i + kStep < to; i += 2 * kStep) {
      ++tables_[0][piece[i]];
      ++tables_[1][piece[i + kStep]];
    }
    if (i < to) ++tables_[0][piece[i]];
  }
  void total_into(std::array<std::uint32_t, kLiteralLengthSymbols>& counts) const {
    for (unsigned b = 0; b < 256; ++b) {
      counts[b] = static_cast<std::uint32_t>(kStep) * (tables_[0][b] + tables_[1][b]) + 1;
    }
  }

 private:
  std::array<std::array<std::uint32_t, 256>, 2> tables_{};
};

}  // namespace

// Bits into memory, first bit lowest, eight bytes stored at a time (the room
// has slack for the last store).
class RepeatDeflater::BitWriter {
 public:
  BitWriter(std::uint8_t* out, std::uint64_t bits, unsigned count)
      : start_(out), out_(out), bits_(bits), count_(count) {}

  // `count` at most 16.
  void put(std::uint32_t value, unsigned count) {
    bits_ |= std::uint64_t{value} << count_;
    count_ += count;
    if (count_ >= 48) store_whole_bytes();
  }
  // Literals, four between stores: `symbols` holds each byte's code in its
  // low 16 bits and the code's length (at most kLongestLiteralCode) above.
  void put_literals(const std::uint8_t* bytes, std::size_t size, const std::uint32_t* symbols) {
    store_whole_bytes();
    std::uint64_t bits = bits_;
    unsigned count = count_;
    std::uint8_t* out = out_;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
      const std::uint32_t first = symbols[bytes[i]];
      const std::uint32_t second = symbols[bytes[i + 1]];
      const std::uint32_t third = symbols[bytes[i + 2]];
      const std::uint32_t fourth = symbols[bytes[i + 3]];
      bits |= std::uint64_t{first & 0xFFFFU} << count;
      count += first >> 16;
      bits |= std::uint64_t{second & 0xFFFFU} << count;
      count += second >> 16;
      bits |= std::uint64_t{third & 0xFFFFU} << count;
      count += third >> 16;
      bits |= std::uint64_t{fourth & 0xFFFFU} << count;
      count += fourth >> 16;
      store_le64(out, bits);
      out += count / 8;
      bits >>= count & ~7U;
      count &= 7;
    }
    bits_ = bits;
    count_ = count;
    out_ = out;
    for (; i < size; ++i) put(symbols[bytes[i]] & 0xFFFFU, symbols[bytes[i]] >> 16);
  }
  void store_whole_bytes() {
    store_le64(out_, bits_);
    out_ += count_ / 8;
    bits_ = (count_ & ~7U) == 64 ? 0 : bits_ >> (count_ & ~7U);
    count_ &= 7;
  }
  void align_to_byte() {
    count_ = (count_ + 7) & ~7U;
    store_whole_bytes();
  }
  // After align_to_byte().
  void copy(Bytes bytes) {
    std::memcpy(out_, bytes.data(), bytes.size());
    out_ += bytes.size();
  }
  std::size_t written() const { return static_cast<std::size_t>(out_ - start_); }
  std::uint64_t bits_since(const BitWriter& earlier) const {
    return 8 * std::uint64_t(static_cast<std::size_t>(out_ - earlier.out_)) + count_ -
           earlier.count_;
  }
  std::uint64_t bits() const { return bits_; }
  unsigned count() const { return count_; }

 private:
  static void store_le64(std::uint8_t* out, std::uint64_t bits) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, &bits, 8);
    } else {
      for (unsigned b = 0; b < 8; ++b) out[b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
  }

  std::uint8_t* start_;
  std::uint8_t* out_;
  std::uint64_t bits_;
  unsigned count_;
};

RepeatDeflater::RepeatDeflater(unsigned distance) {
  restart(distance);
}

void RepeatDeflater::restart(unsigned distance) {
  distance_ = std::clamp(distance, 1U, 4U);
  started_ = false;
  adler_ = kAdler32Start;
  pending_bits_ = 0;
  pending_count_ = 0;
}

std::size_t RepeatDeflater::most_written(std::size_t size) {
  // Stored blocks (a dynamic block is kept only when it is no larger), the
  // stream's header, its last block and checksum.
  return size + 5 * (size / kLongestStoredBlock + 1) + 2 + 2 + 4;
}

std::size_t RepeatDeflater::room_for(std::size_t size) {
  // A dynamic block tried before it is found larger than stored ones: its
  // codes (at most 19 x 3 bits and 316 code lengths of 14), literals of at
  // most 14 bits and matches of at least 4 bytes in at most 20; then the
  // stream's end and the slack of the last 8-byte store.
  return std::max(most_written(size), size * 14 / 8 + 1024) + 16;
}

void RepeatDeflater::find_matches(Bytes piece) {
  matches_.clear();
  const std::uint8_t* bytes = piece.data();
  const std::size_t size = piece.size();
  for (std::size_t at = distance_; (at = next_repeat(bytes, at, size, distance_)) < size;) {
    std::size_t run = repeat_length(bytes, at, size, distance_);
    for (; run >= kShortestMatch; run -= std::min<std::size_t>(run, kLongestMatch)) {
      const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(run, kLongestMatch));
      matches_.push_back({static_cast<std::uint32_t>(at), length});
      at += length;
    }
  }
}

void RepeatDeflater::write_block(Bytes piece, bool last, BitWriter& out) {
  find_matches(piece);
  std::array<std::uint32_t, kLiteralLengthSymbols> counts{};
  SampledByteCounts literals;
  std::uint64_t extra_bits = 0;
  std::size_t literal_start = 0;
  for (const Match& match : matches_) {
    literals.add(piece.data(), literal_start, match.start);
    const LengthCode& code = kLengthCodes[match.length];
    ++counts[code.symbol];
    extra_bits += code.extra_bits;
    literal_start = match.start + match.length;
  }
  literals.add(piece.data(), literal_start, piece.size());
  literals.total_into(counts);
  counts[kEndOfBlock] = 1;

  std::array<std::uint8_t, kLiteralLengthSymbols> lengths{};
  huffman_lengths(counts, kLongestLiteralCode, lengths);
  // One distance is ever used; a code of one bit for it (and an unused
  // partner, so that the code is complete).
  const unsigned distance_symbol = distance_ - 1;
  std::array<std::uint8_t, kDistanceSymbols> distance_lengths{};
  distance_lengths[distance_symbol] = 1;
  distance_lengths[distance_symbol == 0 ? 1 : 0] = 1;

  std::size_t literal_codes = kLiteralLengthSymbols;
  while (literal_codes > 257 && lengths[literal_codes - 1] == 0) --literal_codes;
  const std::size_t distance_codes = std::max<std::size_t>(distance_symbol, 1) + 1;
  std::array<std::uint8_t, kLiteralLengthSymbols + kDistanceSymbols> all_lengths{};
  std::copy_n(lengths.begin(), literal_codes, all_lengths.begin());
  std::copy_n(distance_lengths.begin(), distance_codes, all_lengths.begin() + literal_codes);
  std::array<CodeLengthSymbol, kLiteralLengthSymbols + kDistanceSymbols> runs{};
  const std::size_t run_count =
      code_length_symbols(std::span(all_lengths.data(), literal_codes + distance_codes), runs);
  std::array<std::uint32_t, kCodeLengthSymbols> run_counts{};
  for (std::size_t i = 0; i < run_count; ++i) ++run_counts[runs[i].symbol];
  std::array<std::uint8_t, kCodeLengthSymbols> run_lengths{};
  huffman_lengths(run_counts, kLongestCodeLengthCode, run_lengths);
  std::size_t code_length_codes = kCodeLengthSymbols;
  while (code_length_codes > 4 && run_lengths[kCodeLengthOrder[code_length_codes - 1]] == 0) {
    --code_length_codes;
  }

  std::uint64_t dynamic_bits = 3 + 5 + 5 + 4 + 3 * code_length_codes + extra_bits + matches_.size();
  for (std::size_t i = 0; i < run_count; ++i) {
    dynamic_bits +=
        std::uint64_t{run_lengths[runs[i].symbol]} + kCodeLengthExtraBits[runs[i].symbol];
  }
  for (std::size_t symbol = 0; symbol < kLiteralLengthSymbols; ++symbol) {
    dynamic_bits += std::uint64_t{counts[symbol]} * lengths[symbol];
  }
  const std::size_t stored_blocks = piece.size() / kLongestStoredBlock + 1;
  const std::uint64_t stored_bits = stored_blocks * (3 + 7 + 32) + 8 * std::uint64_t{piece.size()};
  const auto write_dynamic = [&] {
    out.put((last ? 1U : 0U) | (2U << 1), 3);
    out.put(static_cast<std::uint32_t>(literal_codes - 257), 5);
    out.put(static_cast<std::uint32_t>(distance_codes - 1), 5);
    out.put(static_cast<std::uint32_t>(code_length_codes - 4), 4);
    for (std::size_t i = 0; i < code_length_codes; ++i)
      out.put(run_lengths[kCodeLengthOrder[i]], 3);
    const std::array<std::uint16_t, kCodeLengthSymbols> run_codes = canonical_codes(run_lengths);
    for (std::size_t i = 0; i < run_count; ++i) {
      out.put(run_codes[runs[i].symbol], run_lengths[runs[i].symbol]);
      if (kCodeLengthExtraBits[runs[i].symbol] != 0) {
        out.put(runs[i].extra, kCodeLengthExtraBits[runs[i].symbol]);
      }
    }

    const std::array<std::uint16_t, kLiteralLengthSymbols> codes = canonical_codes(lengths);
    const std::uint32_t distance_code = canonical_codes(distance_lengths)[distance_symbol];
    const std::uint8_t* bytes = piece.data();
    std::array<std::uint32_t, 256> literal_symbols{};
    for (unsigned b = 0; b < 256; ++b)
      literal_symbols[b] = codes[b] | (std::uint32_t{lengths[b]} << 16);
    const auto put_literals = [&](std::size_t from, std::size_t to) {
      out.put_literals(bytes + from, to - from, literal_symbols.data());
    };
    std::size_t start = 0;
    for (const Match& match : matches_) {
      put_literals(start, match.start);
      const LengthCode& code = kLengthCodes[match.length];
      out.put(codes[code.symbol], lengths[code.symbol]);
      if (code.extra_bits != 0) out.put(code.extra, code.extra_bits);
      out.put(distance_code, 1);
      start = match.start + match.length;
    }
    put_literals(start, piece.size());
    out.put(codes[kEndOfBlock], lengths[kEndOfBlock]);
  };
  // The literal counts are a sample's: the block is written when it seems
  // smaller, and taken back for stored blocks when it was not.
  const BitWriter before = out;
  bool dynamic = dynamic_bits <= stored_bits;
  if (dynamic) {
    write_dynamic();
    dynamic = out.bits_since(before) <= stored_bits;
  }
  if (!dynamic) {
    out = before;
    for (std::size_t block = 0; block < stored_blocks; ++block) {
      const Bytes part =
          piece.subspan(block * kLongestStoredBlock,
                        std::min(kLongestStoredBlock, piece.size() - block * kLongestStoredBlock));
      out.put(last && block + 1 == stored_blocks ? 1 : 0, 3);
      out.align_to_byte();
      out.put(static_cast<std::uint32_t>(part.size()), 16);
      out.put(static_cast<std::uint32_t>(~part.size() & 0xFFFFU), 16);
      out.store_whole_bytes();
      out.copy(part);
    }
  }
}

std::size_t RepeatDeflater::add(Bytes piece, bool last, std::span<std::uint8_t> room) {
  BitWriter out(room.data(), pending_bits_, pending_count_);
  if (!started_) {
    out.put(0x0178, 16);  // 32 KiB window, no dictionary, the fastest level
    started_ = true;
  }
  adler_ = adler32(adler_, piece);
  if (!piece.empty()) {
    write_block(piece, last, out);
  } else if (last) {
    out.put(1 | (1 << 1), 3);  // a last block of fixed codes with only its end
    out.put(0, 7);
  }
  if (last) {
    out.align_to_byte();
    for (int shift = 24; shift >= 0; shift -= 8) out.put((adler_ >> shift) & 0xFFU, 8);
  }
  out.store_whole_bytes();
  pending_bits_ = out.bits();
  pending_count_ = out.count();
  return out.written();
}

}  // namespace quarvel
