// Files the PNG reader with the decoding of edited pictures, in the programs
// that link the PNG library.
#include "codecs/picture/picture_decoding.h"
#include "codecs/picture/png_reader.h"

namespace quarvel {
namespace {

[[maybe_unused]] const bool kPngDecoderRegistered = register_png_decoder(&decode_png);

}  // namespace
}  // namespace quarvel
