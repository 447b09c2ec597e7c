// The PNG encoder on 1024 x 768 pictures (the end-to-end benchmark's, and
// the four kinds of bench/png_vs_bmp.py's artwork), beside the deflates it
// was chosen over, on the same filtered rows in the same binary: zlib at
// level 1 with its default strategy and with run-length matches only, and
// libdeflate at level 1 when it is installed (Debian: libdeflate-dev; the
// program itself does not use it). Each reports the compressed size over
// the filtered rows' ("ratio"); the baseline is a memcpy of those rows.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef QUARVEL_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "bench/run_benchmarks.h"
#include "codecs/picture/png_encoder.h"
#include "codecs/picture/png_row_filter.h"
#include "codecs/picture/repeat_deflater.h"
#include "tools/testkit/bench_pictures.h"

namespace quarvel {
namespace {

// make_picture cuts rows by these two constants rather than by the image's own width and height,
// so each image handed to it must have exactly this size.
constexpr std::uint16_t kWidth = 1024;
constexpr std::uint16_t kHeight = 768;
// Only repeat_deflater cuts its input by this. The filtered rows of a 4-byte picture are 4097 x
// 768 = 3146496 bytes, which makes 12 full pieces and a last one of 768 bytes.
constexpr std::size_t kPiece = std::size_t{256} << 10;  // the encoder's band

// One input for all the benchmarks: whole_encoder starts from the image's pixels, while the others
// read the filtered rows, so that filtering is not part of their time.
struct Picture {
  std::string name;
  testkit::GraphicsImage image;
  std::uint32_t bytes_per_pixel = 4;
  std::vector<std::uint8_t> filtered;  // the rows as the encoder filters them
};

// Filters the whole picture once, outside any timing. Each output row is one byte longer than its
// pixels, because PNG puts the filter type in front of each row; an 8-bit picture gives 1025 x 768
// = 787200 bytes.
Picture make_picture(std::string name, testkit::GraphicsImage image) {
  // The image has been moved from after this line, so the depth is a placeholder until it can be
  // worked out from picture.image.
  Picture picture{std::move(name), std::move(image), 0, {}};
  picture.bytes_per_pixel = testkit::bytes_per_pixel_for(picture.image.pixel_type);
  const std::size_t stride = testkit::stride_for(kWidth, picture.image.pixel_type);
  const std::size_t row_bytes = std::size_t{kWidth} * picture.bytes_per_pixel;
  const Bytes pixels(picture.image.pixels);
  picture.filtered.resize((row_bytes + 1) * kHeight);
  for (std::size_t y = 0; y < kHeight; ++y) {
    // The array holds the bottom row first and PNG wants the top row first: y = 0 reads stored row
    // 767 and y = 767 reads stored row 0.
    const Bytes row = pixels.subspan((kHeight - 1 - y) * stride, row_bytes);
    // The row above in the picture is the next one in the array. For y = 0 that offset would be
    // the array's end, so the top row gets an empty view instead.
    const Bytes above = y == 0 ? Bytes() : pixels.subspan((kHeight - y) * stride, row_bytes);
    filter_png_row(choose_png_filter(row, above, picture.bytes_per_pixel), row, above,
                   picture.bytes_per_pixel,
                   std::span(picture.filtered).subspan(y * (row_bytes + 1), row_bytes + 1));
  }
  return picture;
}

// Built on the first call and kept until the program ends. The vector is complete before it is
// returned and is const from then on, so pointers to its elements stay valid for the registered
// benchmarks.
const std::vector<Picture>& pictures() {
  static const std::vector<Picture> all = [] {
    std::vector<Picture> made;
    testkit::GraphicsImage bench;
    bench.width = kWidth;
    bench.height = kHeight;
    bench.pixels = testkit::bench_picture(kWidth, kHeight, 1);
    made.push_back(make_picture("bench", std::move(bench)));
    // The position in this list is also the kind number passed to game_picture, so reordering the
    // names would label the results wrongly.
    const char* kinds[] = {"sky", "sprites", "grain24", "palette8"};
    for (unsigned kind = 0; kind < 4; ++kind) {
      made.push_back(make_picture(kinds[kind], testkit::game_picture(kWidth, kHeight, kind, 0)));
    }
    return made;
  }();
  return all;
}

// Throughput counts filtered bytes for every benchmark, whole_encoder included, so that all
// figures for one picture share the same scale. `compressed` is the size from the last iteration.
void report(benchmark::State& state, const Picture& picture, std::size_t compressed) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.filtered.size()));
  state.counters["ratio"] =
      static_cast<double>(compressed) / static_cast<double>(picture.filtered.size());
}

void whole_encoder(benchmark::State& state, const Picture& picture) {
  PngScratch scratch;
  std::vector<std::uint8_t> file;
  std::vector<std::uint32_t> palette(256);
  // A grey ramp: entry 18 becomes 0x121212, with the top byte zero.
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101U;
  for (auto _ : state) {
    encode_png(picture.image.pixels, kWidth, kHeight, picture.bytes_per_pixel, 256, palette.data(),
               scratch, file);
    benchmark::DoNotOptimize(file.data());
  }
  report(state, picture, file.size());
}

void repeat_deflater(benchmark::State& state, const Picture& picture) {
  RepeatDeflater deflater;
  std::vector<std::uint8_t> room(RepeatDeflater::room_for(kPiece));
  std::size_t total = 0;
  for (auto _ : state) {
    // The deflater is reused, so each iteration has to begin a new stream; the match distance
    // follows from the pixel size.
    deflater.restart(png_match_distance(picture.bytes_per_pixel));
    total = 0;
    const Bytes all(picture.filtered);
    for (std::size_t at = 0; at < all.size(); at += kPiece) {
      const Bytes piece = all.subspan(at, std::min(kPiece, all.size() - at));
      // The flag is true only for the piece that reaches the end of the rows, even when that piece
      // is a full one. Each call gets the same room, so only the sizes are added up and no whole
      // stream is kept.
      total += deflater.add(piece, at + piece.size() == all.size(), room);
    }
    benchmark::DoNotOptimize(room.data());
  }
  report(state, picture, total);
}

// Setting up and releasing the zlib state falls inside the timed loop, so its cost is part of the
// figure. The output buffer has the size of compressBound, so one deflate call with Z_FINISH can
// take all the rows.
void zlib_level1(benchmark::State& state, const Picture& picture, int strategy) {
  std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(picture.filtered.size())));
  std::size_t total = 0;
  for (auto _ : state) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, 15, 8, strategy);
    z.next_in = const_cast<Bytef*>(picture.filtered.data());
    z.avail_in = static_cast<uInt>(picture.filtered.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    total = z.total_out;
    deflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  report(state, picture, total);
}

#ifdef QUARVEL_BENCH_LIBDEFLATE
// Unlike the zlib benchmark, this one allocates its compressor once, before the timing starts.
void libdeflate_level1(benchmark::State& state, const Picture& picture) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  std::vector<std::uint8_t> out(
      libdeflate_zlib_compress_bound(compressor, picture.filtered.size()));
  std::size_t total = 0;
  for (auto _ : state) {
    total = libdeflate_zlib_compress(compressor, picture.filtered.data(), picture.filtered.size(),
                                     out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_compressor(compressor);
  report(state, picture, total);
}
#endif

// Reports a ratio of exactly 1, since the output is as long as the rows.
void copy_rows(benchmark::State& state, const Picture& picture) {
  std::vector<std::uint8_t> out(picture.filtered.size());
  for (auto _ : state) {
    std::memcpy(out.data(), picture.filtered.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  report(state, picture, out.size());
}

void register_benchmarks() {
  for (const Picture& picture : pictures()) {
    // The lambdas run only after this function has returned, so they copy this pointer, whose
    // target lives in the static vector of pictures().
    const Picture* p = &picture;
    benchmark::RegisterBenchmark(("encode_png/" + p->name).c_str(),
                                 [p](benchmark::State& s) { whole_encoder(s, *p); });
    benchmark::RegisterBenchmark(("repeat_deflater/" + p->name).c_str(),
                                 [p](benchmark::State& s) { repeat_deflater(s, *p); });
    benchmark::RegisterBenchmark(("zlib_level1/" + p->name).c_str(), [p](benchmark::State& s) {
      zlib_level1(s, *p, Z_DEFAULT_STRATEGY);
    });
    benchmark::RegisterBenchmark(("zlib_level1_rle/" + p->name).c_str(),
                                 [p](benchmark::State& s) { zlib_level1(s, *p, Z_RLE); });
#ifdef QUARVEL_BENCH_LIBDEFLATE
    benchmark::RegisterBenchmark(("libdeflate_level1/" + p->name).c_str(),
                                 [p](benchmark::State& s) { libdeflate_level1(s, *p); });
#endif
    benchmark::RegisterBenchmark(("memcpy/" + p->name).c_str(),
                                 [p](benchmark::State& s) { copy_rows(s, *p); });
  }
}

}  // namespace
}  // namespace quarvel

int main(int argc, char** argv) {
  return quarvel::run_benchmarks(argc, argv, quarvel::register_benchmarks);
}
