// Built only by the layout tests: with the codecs' library alone the include
// below must not be found; with the output tier linked it must build.
#include "output/output_files.h"
