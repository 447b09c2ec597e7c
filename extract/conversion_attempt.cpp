#include "extract/conversion_attempt.h"

namespace quarvel {

bool attempt_conversion(OutputFiles& /*output*/, std::string_view /*output_path*/,
                        Bytes /*entry*/) {
  return false;
}

}  // namespace quarvel
