#include "programs/common/standard_output.h"

#include "report/messages.h"

namespace quarvel {

int finish_standard_output() {
  return finish_output_lines();
}

}  // namespace quarvel
