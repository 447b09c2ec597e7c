/*
 * Pairs each fuzz target's name with its entry function in one table that callers can walk or
 * search.
 */
#include "fuzz/targets/fuzz_targets.h"

namespace quarvel::fuzzing {

std::span<const FuzzTarget> fuzz_targets() {
  // Static storage keeps the table alive after the return, since the span only points to it.
  static constexpr FuzzTarget kTargets[] = {
      {"extraction", fuzz_extraction},
      {"graphics", fuzz_graphics},
      {"composition", fuzz_composition},
      {"planes", fuzz_planes},
      {"bmp_reader", fuzz_bmp_reader},
      {"path_names", fuzz_path_names},
      {"graphics_encoder", fuzz_graphics_encoder},
      {"listing", fuzz_listing},
      {"edited_pictures", fuzz_edited_pictures},
      {"png_codec", fuzz_png_codec},
  };
  return kTargets;
}

}  // namespace quarvel::fuzzing
