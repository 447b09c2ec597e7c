// The BMP writer on 1024 x 768 images of 1, 3 and 4 bytes per pixel, into
// memory and into a real file, each beside the same bytes handed over
// without the writer (a memcpy, a plain write of one file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/run_benchmarks.h"
#include "convert/bmp_writer.h"
#include "host/host.h"
#include "output/output_files.h"
#include "programs/bmpcopy/user_output_files.h"

namespace quarvel {
namespace {

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;
// The BMP file header (14 bytes) and info header (40), then 256 palette entries of 4 bytes,
// reserved at every depth.
constexpr std::size_t kHeadersAndTable = 54 + 1024;

// Copies every piece into one buffer, as a file would hold them.
class MemorySink final : public OutputFiles {
 public:
  // The capacity must cover all pieces of one write, because write_file copies them without
  // growing the buffer.
  explicit MemorySink(std::size_t capacity) : bytes_(capacity) {}
  void write_file(const OutputName&, std::initializer_list<Bytes> pieces) override {
    // Each write starts again at byte 0, so repeated iterations reuse the same memory.
    std::size_t at = 0;
    for (Bytes piece : pieces) {
      std::memcpy(bytes_.data() + at, piece.data(), piece.size());
      at += piece.size();
    }
    // Keeps the compiler from dropping the copies, whose result nothing else reads.
    benchmark::DoNotOptimize(bytes_.data());
  }
  // Ends the process, since a skipped image would leave the benchmark timing no write.
  void skip_output(const OutputName&, std::string_view) override { std::abort(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::string temp_path(const char* leaf) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/" + leaf + "." +
         std::to_string(static_cast<unsigned long>(std::rand()));
}

std::vector<std::uint8_t> pixels_for(std::uint32_t bytes_per_pixel) {
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * bytes_per_pixel);
  // The cast keeps the low byte, so index 37 gives 259 - 256 = 3. As 7 is odd, the pattern runs
  // through all 256 byte values before it repeats.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return pixels;
}

void write_to(benchmark::State& state, OutputFiles& sink, const std::string& name,
              std::uint32_t bytes_per_pixel) {
  // Pixels and palette are built ahead of the loop, so their cost stays out of the timing.
  const std::vector<std::uint8_t> pixels = pixels_for(bytes_per_pixel);
  std::vector<std::uint32_t> palette(256, 0x00406080);
  for (auto _ : state) {
    write_bmp(sink, name, pixels, kWidth, kHeight, bytes_per_pixel, 256, palette.data());
  }
  // Counts pixel bytes only, not headers or palette, so the throughput compares directly with the
  // baselines.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}

void bmp_to_memory(benchmark::State& state, std::uint32_t bytes_per_pixel) {
  MemorySink sink(std::size_t{kWidth} * kHeight * bytes_per_pixel + kHeadersAndTable);
  write_to(state, sink, "image.bmp", bytes_per_pixel);
}

void memcpy_baseline(benchmark::State& state, std::uint32_t bytes_per_pixel) {
  const std::vector<std::uint8_t> pixels = pixels_for(bytes_per_pixel);
  // As large as the sink in bmp_to_memory, though only the pixel bytes are copied into it.
  std::vector<std::uint8_t> out(pixels.size() + kHeadersAndTable);
  for (auto _ : state) {
    std::memcpy(out.data(), pixels.data(), pixels.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}

void bmp_to_file(benchmark::State& state, std::uint32_t bytes_per_pixel) {
  UserOutputFiles sink(host::file_system());
  const std::string path = temp_path("quarvel_bench.bmp");
  // All iterations write to one path, and the file is removed only after the timed loop.
  write_to(state, sink, path, bytes_per_pixel);
  std::remove(path.c_str());
}

void file_baseline(benchmark::State& state, std::uint32_t bytes_per_pixel) {
  const std::vector<std::uint8_t> pixels = pixels_for(bytes_per_pixel);
  const std::string path = temp_path("quarvel_bench.raw");
  UserOutputFiles files(host::file_system());
  for (auto _ : state) {
    // Goes through the same output class as bmp_to_file but as a single piece, so the difference
    // between the two is the work write_bmp adds.
    files.write_file(path, {Bytes(pixels)});
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}

void register_all() {
  // Each depth registers a baseline just ahead of its BMP counterpart, so "file/plain_write/3bpp"
  // comes directly before "file/bmp/3bpp".
  for (std::uint32_t bytes_per_pixel : {1u, 3u, 4u}) {
    const std::string suffix = "/" + std::to_string(bytes_per_pixel) + "bpp";
    benchmark::RegisterBenchmark(("memory/memcpy" + suffix).c_str(), memcpy_baseline,
                                 bytes_per_pixel);
    benchmark::RegisterBenchmark(("memory/bmp" + suffix).c_str(), bmp_to_memory, bytes_per_pixel);
    // The kernel's work is most of a file's cost: wall-clock time.
    benchmark::RegisterBenchmark(("file/plain_write" + suffix).c_str(), file_baseline,
                                 bytes_per_pixel)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("file/bmp" + suffix).c_str(), bmp_to_file, bytes_per_pixel)
        ->UseRealTime();
  }
}

}  // namespace
}  // namespace quarvel

int main(int argc, char** argv) {
  return quarvel::run_benchmarks(argc, argv, quarvel::register_all);
}
