// The fuzz targets: one per attack surface, each taking one input as bytes.
// They run the same library code the program runs and check their invariants
// after every input (see invariant.h). libFuzzer drives them through
// fuzz/libfuzzer_main.cpp; the regression test replays the seed and
// regression corpora through them in every build.
#pragma once

#include <span>

#include "base/bytes.h"

namespace quarvel::fuzzing {

// A whole extraction run of the input as an archive, in memory.
void fuzz_extraction(Bytes input);
// convert_graphics and convert_composition on a record.
void fuzz_graphics(Bytes record);
void fuzz_composition(Bytes record);
// The two plane decoders, with the array's size and depth from the input.
void fuzz_planes(Bytes input);
// The record encoder against the converter, the image from the input.
void fuzz_graphics_encoder(Bytes input);
// The outputs the headers name (what the lister shows) against those the
// conversion attempt writes, entry by entry of an archive.
void fuzz_listing(Bytes input);
// read_bmp on a file's bytes.
void fuzz_bmp_reader(Bytes input);
// An edited image file (BMP or PNG) read and converted as the packer does.
void fuzz_edited_pictures(Bytes input);
// The path helpers and the mapping of archive paths to output names.
void fuzz_path_names(Bytes input);
// decode_png on a file's bytes, and the PNG writer on what it gives.
void fuzz_png_codec(Bytes input);

struct FuzzTarget {
  const char* name;  // also the name of its corpus directories
  void (*run)(Bytes input);
};

std::span<const FuzzTarget> fuzz_targets();

}  // namespace quarvel::fuzzing
