#include "tools/testkit/sample_archive.h"

#include "tools/testkit/archive_builder.h"

namespace quarvel::testkit {

ByteVector sample_archive() {
  return build_archive({
      file("readme.txt", bytes_of("A sample archive made by quarvel's own tools.\n")),
      push("data"),
      file("config.ini", bytes_of("[game]\ntitle=sample\n")),
      push("text\\jp"),
      // "日本語.txt" in Shift-JIS
      file("\x93\xfa\x96\x7b\x8c\xea.txt", bytes_of("konnichiwa\n")),
      pop(),
      file("empty.bin", {}),
      pop(),
  });
}

}  // namespace quarvel::testkit
