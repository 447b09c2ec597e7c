/*
 * Codes a pixel array as one token stream per byte position within a pixel. Each plane is gathered
 * into a reused buffer and scanned once for runs. Samples that join no run token wait as pending
 * literals until the next run token or the plane's end flushes them.
 */
#include "codecs/engine/rle_plane_encoder.h"

#include <algorithm>

#include "codecs/engine/plane_encoding.h"

namespace quarvel {
namespace {

constexpr std::size_t kMaxLiterals = 128;
constexpr std::size_t kMaxRun = 129;

void append_literals(const std::uint8_t* samples, std::size_t count,
                     std::vector<std::uint8_t>& out) {
  while (count > 0) {
    const std::size_t take = std::min(count, kMaxLiterals);
    // The control byte is the count less one, so 300 literals become tokens of 128, 128 and 44
    // with controls 127, 127 and 43. A zero count writes nothing, which lets callers flush
    // unconditionally.
    out.push_back(static_cast<std::uint8_t>(take - 1));
    out.insert(out.end(), samples, samples + take);
    samples += take;
    count -= take;
  }
}

void append_plane_tokens(const std::vector<std::uint8_t>& samples, std::vector<std::uint8_t>& out) {
  const std::size_t size = samples.size();
  std::size_t literal_start = 0;
  std::size_t k = 0;
  while (k < size) {
    const std::uint8_t value = samples[k];
    std::size_t run = 1;
    const std::size_t run_limit = std::min(kMaxRun, size - k);
    while (run < run_limit && samples[k + run] == value) ++run;
    // A run of two costs as much as two literals, and would cut an open
    // literal token in two: it pays only where no literals are pending.
    const bool pending = k > literal_start;
    if (run >= 3 || (run == 2 && !pending)) {
      append_literals(samples.data() + literal_start, k - literal_start, out);
      // Runs of 2 to 129 give controls 255 down to 128, never a literal control.
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(value);
      k += run;
      literal_start = k;
    } else {
      // literal_start stays put, so these samples join the pending literals.
      k += run;
    }
  }
  append_literals(samples.data() + literal_start, size - literal_start, out);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_rle_planes(Bytes pixels,
                                                           std::uint32_t bytes_per_pixel) {
  if (!is_plane_step(bytes_per_pixel) || pixels.size() >= kMaxEncodedPixelArray) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  out.reserve(pixels.size() + pixels.size() / 64 + 16);
  std::vector<std::uint8_t> samples;
  for (std::size_t plane = 0; plane < bytes_per_pixel; ++plane) {
    gather_plane(pixels, plane, bytes_per_pixel, samples);
    const std::size_t header = out.size();
    append_u32(out, 0);
    append_plane_tokens(samples, out);
    // The count is known only now; it leaves out its own four bytes.
    store_u32(out, header, static_cast<std::uint32_t>(out.size() - header - 4));
  }
  return out;
}

}  // namespace quarvel
