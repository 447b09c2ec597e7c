// The compiled-in CP932 table, read through the decoder, against the C
// library's converter it was made from, where that converter is there.
#include "text/cp932_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#if __has_include(<iconv.h>)
#include <iconv.h>
// The comparison below is compiled only with this defined, so a host without iconv.h builds the
// file with no test in it.
#define QUARVEL_HAVE_ICONV 1
#endif

#include "text/cp932.h"

namespace quarvel {
namespace {

#if defined(QUARVEL_HAVE_ICONV)

// The C library's own converter, which the compiled-in table was made from.
class CLibraryDecoder {
 public:
  CLibraryDecoder() : handle_(iconv_open("UTF-8", "CP932")) {}
  ~CLibraryDecoder() {
    // A failed iconv_open leaves no descriptor to close.
    if (usable()) iconv_close(handle_);
  }
  // A copy would close the same descriptor a second time.
  CLibraryDecoder(const CLibraryDecoder&) = delete;
  CLibraryDecoder& operator=(const CLibraryDecoder&) = delete;

  bool usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> decode(std::string text) {
    // Null buffers put the converter back into its initial state, so a code that failed before
    // cannot affect this one.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char buffer[64];
    char* in = text.data();
    std::size_t in_left = text.size();
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    // Invalid and cut input both end here. The buffer is ample: two half-width katakana, the
    // longest result of a two-byte code, take six bytes.
    if (iconv(handle_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    // `out_left` has shrunk by the bytes written: after one three-byte character it is 61, and 64
    // - 61 gives the length 3.
    return std::string(buffer, sizeof buffer - out_left);
  }

 private:
  iconv_t handle_;
};

TEST(Cp932TableTest, AgreesWithTheCLibraryOnEveryOneAndTwoByteCode) {
  CLibraryDecoder library;
  if (!library.usable()) GTEST_SKIP() << "this C library cannot convert from CP932";
  int differences = 0;
  auto compare = [&](const std::string& code) {
    std::string ours = "kept|";
    const bool decoded = append_cp932_as_utf8(code, ours);
    const std::optional<std::string> theirs = library.decode(code);
    const std::optional<std::string> mine =
        decoded ? std::optional<std::string>(ours.substr(5)) : std::nullopt;
    // A refused code must also leave the marker alone, which comparing the two optionals would not
    // show.
    if ((!decoded && ours != "kept|") || mine != theirs) {
      // Every difference is counted but only the first 20 are printed, so a badly wrong table does
      // not flood the log.
      if (++differences <= 20) ADD_FAILURE() << testing::PrintToString(code);
    }
  };
  for (int first = 0; first < 256; ++first) {
    compare(std::string(1, static_cast<char>(first)));
    for (int second = 0; second < 256; ++second) {
      compare(std::string{static_cast<char>(first), static_cast<char>(second)});
    }
  }
  EXPECT_EQ(differences, 0);
}

#endif

}  // namespace
}  // namespace quarvel
