// Output files kept in memory: what a writer produced, by name, in order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "output/output_files.h"

namespace quarvel::testing_support {

class MemoryOutput final : public OutputFiles {
 public:
  void write_file(const OutputName& name, std::initializer_list<Bytes> pieces) override {
    // Creates the entry even when no pieces follow, so an empty file still shows up under its
    // name.
    std::vector<std::uint8_t>& file = files[name.joined()];
    // Writing a name again replaces its contents, while the order list gains a second entry for
    // it.
    file.clear();
    for (Bytes piece : pieces) file.insert(file.end(), piece.begin(), piece.end());
    order.push_back(name.joined());
  }

  void skip_output(const OutputName& name, std::string_view why) override {
    // Kept as one string, "NAME: reason", for tests to compare whole.
    skipped.push_back(name.joined() + ": " + std::string(why));
  }

  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> skipped;
  std::vector<std::string> order;
};

}  // namespace quarvel::testing_support
