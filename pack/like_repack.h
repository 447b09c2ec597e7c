// quarvel-pack --like: an archive like ORIGINAL with the files of TREE that
// differ from what extraction writes from ORIGINAL put in their entries'
// places.
#pragma once

#include <string>

#include "host/host.h"

namespace quarvel {

struct LikeRepackRequest {
  std::string original;  // the archive as the user named it
  std::string tree;
  std::string output;
  bool add = false;      // append files TREE holds and ORIGINAL does not
  bool images = false;   // ... files named like images as image records
  bool verbose = false;  // one line per entry replaced or added, on standard output
};

// Returns the process status; every refusal comes before OUTPUT is touched.
int run_like_repack(FileSystem& files, const LikeRepackRequest& request);

}  // namespace quarvel
