// quarvel-pack TREE OUTPUT: a new archive that extraction turns back into
// the tree.
#pragma once

#include <string>

#include "host/host.h"

namespace quarvel {

struct TreePackRequest {
  std::string tree;
  std::string output;
  bool images = false;   // BMP files become BSS-Graphics records
  bool verbose = false;  // one line per file packed, on standard output
};

// Returns the process status; every refusal comes before OUTPUT is touched.
int run_tree_pack(FileSystem& files, const TreePackRequest& request);

}  // namespace quarvel
