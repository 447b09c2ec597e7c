// The sample archive the README's demo extracts.
#pragma once

#include "tools/testkit/byte_writer.h"

namespace quarvel::testkit {

ByteVector sample_archive();

}  // namespace quarvel::testkit
