// bmpcopy's reading of a BMP file: what the decoder delivers from its bytes,
// and a file it refuses, or one that is not there, stops the run.
#include "programs/bmpcopy/bmp_file_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "base/run_status.h"
#include "host/host.h"
#include "tests/support_lib/bmp_read_cases.h"
#include "tests/support_lib/temp_dir.h"
#include "tools/testkit/bmp_file.h"

namespace quarvel {
namespace {

using testing_support::BmpReaderCase;
using testing_support::kUntouched;
using testing_support::ReadCase;
using testing_support::TempDir;
using testkit::counting;

// The count and all 256 palette entries start as kUntouched, so a value the read leaves alone can
// still be told from one it delivers when expect_delivered compares them.
TEST_P(BmpReaderCase, ReadsTheFile) {
  const ReadCase& c = GetParam();
  TempDir dir;
  dir.write("in.bmp", c.file);
  ImageRead image;
  std::uint32_t palette_count = kUntouched;
  std::array<std::uint32_t, 256> palette;
  palette.fill(kUntouched);
  read_bmp(host::file_system(), dir.str() + "/in.bmp", image, c.flags, &palette_count,
           palette.data());
  expect_delivered(image, palette_count, palette);
}

TEST(BmpReader, StopsTheRunOnARefusedFile) {
  TempDir dir;
  // A 2-pixel row at 24 bits is 6 bytes, padded to 8, so two rows take the 16 bytes of
  // counting(16).
  dir.write("pic.bmp", testkit::bmp_file(2, 2, 24, counting(16)));
  ImageRead image;
  // Caught by hand rather than with EXPECT_THROW, because the status the exception carries is
  // checked too.
  try {
    read_bmp(host::file_system(), dir.str() + "/pic.bmp", image, READ_REJECT_24BIT, nullptr,
             nullptr);
    ADD_FAILURE() << "the run went on";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.status, kStatusFailure);
  }
  // Declared outside the try block so that it can be looked at here: a refused read must leave no
  // pixels behind.
  EXPECT_EQ(image.pixels, nullptr);
}

TEST(BmpReader, StopsTheRunOnAMissingFile) {
  TempDir dir;
  ImageRead image;
  EXPECT_THROW(read_bmp(host::file_system(), dir.str() + "/none.bmp", image, 0, nullptr, nullptr),
               RunStopped);
}

}  // namespace
}  // namespace quarvel
