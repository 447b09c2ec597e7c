// Output files named as the user names them, for bmpcopy: a failure of any
// kind stops the run.
#pragma once

#include <initializer_list>
#include <string_view>

#include "base/bytes.h"
#include "host/host.h"
#include "output/output_files.h"

namespace quarvel {

class UserOutputFiles final : public OutputFiles {
 public:
  explicit UserOutputFiles(FileSystem& files) : files_(files) {}
  void write_file(const OutputName& name, std::initializer_list<Bytes> pieces) override;
  void skip_output(const OutputName& name, std::string_view why) override;

 private:
  FileSystem& files_;
};

}  // namespace quarvel
