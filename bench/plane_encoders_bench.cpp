// Both plane encoders on 1024 x 768 pixel arrays of 1, 3 and 4 bytes per
// pixel, on pictures made mostly of runs, of smooth gradients and of noise,
// beside a memcpy of the same size. Figures are bytes of pixel array encoded
// per second; the counter "ratio" is the encoded size over the array's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/run_benchmarks.h"
#include "codecs/engine/lz_plane_encoder.h"
#include "codecs/engine/rle_plane_encoder.h"
#include "tools/testkit/pixel_patterns.h"

namespace quarvel {
namespace {

using testkit::PixelPattern;

constexpr std::size_t kWidth = 1024;
constexpr std::size_t kHeight = 768;

enum class Method { run_length, back_reference };

void encode_planes(benchmark::State& state, Method method, PixelPattern pattern,
                   std::uint32_t bytes_per_pixel) {
  const testkit::ByteVector pixels =
      testkit::make_pixels(pattern, kWidth * kHeight * bytes_per_pixel, 7);
  std::size_t encoded = 0;
  for (auto _ : state) {
    const auto stream = method == Method::run_length ? encode_rle_planes(pixels, bytes_per_pixel)
                                                     : encode_lz_planes(pixels, bytes_per_pixel);
    encoded = stream->size();
    benchmark::DoNotOptimize(stream->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
  state.counters["ratio"] = static_cast<double>(encoded) / static_cast<double>(pixels.size());
}

void copy_baseline(benchmark::State& state, std::uint32_t bytes_per_pixel) {
  const std::vector<std::uint8_t> pixels(kWidth * kHeight * bytes_per_pixel, 7);
  std::vector<std::uint8_t> out(pixels.size());
  for (auto _ : state) {
    std::memcpy(out.data(), pixels.data(), pixels.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}

void register_all() {
  for (std::uint32_t bytes_per_pixel : {1u, 3u, 4u}) {
    const std::string depth = std::to_string(bytes_per_pixel * 8) + "bit";
    benchmark::RegisterBenchmark(("memcpy/" + depth).c_str(), copy_baseline, bytes_per_pixel);
    for (PixelPattern pattern :
         {PixelPattern::runs, PixelPattern::gradient, PixelPattern::random}) {
      for (Method method : {Method::run_length, Method::back_reference}) {
        const std::string name = std::string(method == Method::run_length ? "rle/" : "lz/") +
                                 testkit::pixel_pattern_name(pattern) + "/" + depth;
        benchmark::RegisterBenchmark(name.c_str(), encode_planes, method, pattern, bytes_per_pixel)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

}  // namespace
}  // namespace quarvel

int main(int argc, char** argv) {
  return quarvel::run_benchmarks(argc, argv, quarvel::register_all);
}
