// Both plane decoders on 1024 x 768 pixel arrays of 1, 3 and 4 bytes per
// pixel, each on planes made mostly of runs, of literals and (for the
// back-reference code) of back-references, beside a memcpy of the same
// output size. Figures are bytes of pixel array produced per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/run_benchmarks.h"
#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/lz_planes.h"
#include "codecs/engine/rle_plane_encoder.h"
#include "codecs/engine/rle_planes.h"
#include "tools/testkit/pixel_patterns.h"

namespace quarvel {
namespace {

using testkit::PixelPattern;

constexpr std::size_t kWidth = 1024;
constexpr std::size_t kHeight = 768;

// Stride is width x bytes per pixel here (1024 is a multiple of 4).
std::size_t array_size(std::uint32_t bytes_per_pixel) {
  return kWidth * kHeight * bytes_per_pixel;
}

enum class Method { run_length, back_reference };

void decode_planes(benchmark::State& state, Method method, PixelPattern pattern,
                   std::uint32_t bytes_per_pixel) {
  const testkit::ByteVector pixels = testkit::make_pixels(pattern, array_size(bytes_per_pixel), 7);
  const std::vector<std::uint8_t> stream =
      (method == Method::run_length ? encode_rle_planes(pixels, bytes_per_pixel)
                                    : encode_lz_planes(pixels, bytes_per_pixel))
          .value();
  std::vector<std::uint8_t> out(pixels.size());
  for (auto _ : state) {
    const auto consumed = method == Method::run_length
                              ? decode_rle_planes(stream, out, bytes_per_pixel)
                              : decode_lz_planes(stream, out, bytes_per_pixel);
    benchmark::DoNotOptimize(consumed);
    benchmark::ClobberMemory();
  }
  if (out != pixels) state.SkipWithError("decoded array differs from the original");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
  state.counters["stream_bytes"] = static_cast<double>(stream.size());
}

// The baseline: the cheapest way to produce an array of the same size.
void copy_array(benchmark::State& state, std::uint32_t bytes_per_pixel) {
  const std::vector<std::uint8_t> from(array_size(bytes_per_pixel), 1);
  std::vector<std::uint8_t> out(from.size());
  for (auto _ : state) {
    std::memcpy(out.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}

void register_all() {
  struct Workload {
    const char* name;
    PixelPattern pattern;
  };
  // Random bytes leave the run-length code only literals and the
  // back-reference code only literals too; a repeated block of noise gives
  // it back-references and the run-length code literals.
  const Workload workloads[] = {{"runs", PixelPattern::runs},
                                {"literals", PixelPattern::random},
                                {"backrefs", PixelPattern::periodic}};
  for (std::uint32_t bytes_per_pixel : {1u, 3u, 4u}) {
    const std::string suffix = "/" + std::to_string(bytes_per_pixel) + "bpp";
    benchmark::RegisterBenchmark(("memcpy" + suffix).c_str(), copy_array, bytes_per_pixel);
    for (const Workload& workload : workloads) {
      benchmark::RegisterBenchmark(("rle/" + std::string(workload.name) + suffix).c_str(),
                                   decode_planes, Method::run_length, workload.pattern,
                                   bytes_per_pixel);
      benchmark::RegisterBenchmark(("lz/" + std::string(workload.name) + suffix).c_str(),
                                   decode_planes, Method::back_reference, workload.pattern,
                                   bytes_per_pixel);
    }
  }
}

}  // namespace
}  // namespace quarvel

int main(int argc, char** argv) {
  return quarvel::run_benchmarks(argc, argv, quarvel::register_all);
}
