// For tests that interrupt runs at random moments: an archive of many files,
// what a run that is let finish writes from it, and what is wrong with the
// files an interrupted run left.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "tests/support_lib/temp_dir.h"

namespace quarvel::testing_support {

struct WholeExtraction {
  std::string archive;  // its path
  std::map<std::string, ByteVector> tree;
  // How long the whole run took, its start included.
  std::chrono::microseconds span{0};
};

// Writes an archive of `directories` directories of many small files (and a
// few images and large files) into `input` and extracts it whole.
WholeExtraction extract_whole(const TempDir& input, int directories);

// The first file or directory of `left` that the whole run did not write as
// it stands there, or empty when every one is whole.
std::string first_damaged(const std::map<std::string, ByteVector>& left,
                          const WholeExtraction& whole);

}  // namespace quarvel::testing_support
