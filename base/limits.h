// The program's stated limits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel {
namespace limit_texts {

constexpr std::size_t decimal_digits(std::uint64_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

template <std::uint64_t Value>
struct Decimal {
  char text[decimal_digits(Value) + 1] = {};
  constexpr Decimal() {
    std::uint64_t rest = Value;
    for (std::size_t i = decimal_digits(Value); i-- > 0; rest /= 10) {
      text[i] = static_cast<char>('0' + rest % 10);
    }
  }
};

template <std::uint64_t Value>
inline constexpr Decimal<Value> kDecimal{};

}  // namespace limit_texts

// A limit as the messages state it, its decimal digits made from its value
// so that the two always agree.
template <std::uint64_t Value>
inline constexpr const char* kLimitText = limit_texts::kDecimal<Value>.text;

// Longest output path, in bytes of its host form, that is written (a
// 4096-byte buffer with its terminating zero, the POSIX path limit).
inline constexpr std::uint64_t kMaxOutputPathBytes = 4095;

// Longest single component of an output path, in bytes of its host form:
// what the file systems the program writes to take for one name.
inline constexpr std::uint64_t kMaxOutputNameBytes = 255;

// A Windows host counts both in UTF-16 units, as its file systems do: 255 a
// name, and 32767 a path (what a path in its \\?\ form may hold).
inline constexpr std::uint64_t kMaxWindowsPathUnits = 32767;
inline constexpr std::uint64_t kMaxWindowsNameUnits = 255;
// An archive path of more bytes than this cannot fit a Windows path: each
// CP932 character, of one byte or two, is one UTF-16 unit there.
inline constexpr std::uint64_t kMaxWindowsArchivePathBytes = 2 * kMaxWindowsPathUnits;

// A BMP file keeps its sizes in 32-bit fields: no image whose file would be
// this large or larger is written or read.
inline constexpr std::uint64_t kBmpFileSizeLimit = std::uint64_t{1} << 32;

// An archive's entry count is a 16-bit field; markers count as entries.
inline constexpr std::size_t kMaxArchiveEntries = 65535;

// Every position and size in an archive is below 2^31.
inline constexpr std::uint64_t kMaxArchiveBytes = (std::uint64_t{1} << 31) - 1;

// An image record's width and height are 16-bit fields: no picture with a
// larger side becomes one.
inline constexpr std::uint32_t kMaxRecordSide = 65535;

// Memory the cache of directories made during a run may hold before it starts
// over (forgetting costs only requests for directories that exist already).
inline constexpr std::size_t kDirectoryCacheBudgetBytes = std::size_t{16} << 20;

}  // namespace quarvel
