#include "programs/common/host_words.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(HostWords, HelpTextsSpeakOfTheHost) {
  const HostWords posix{"UTF-8", "255", "254", true};
  const HostWords windows{"UTF-16", "-1", "-2", false};
  const char* text =
      "names in {names}; {failure} when wrong, {fault} on a fault. See {guide:quarvel-pack}.\n"
      "[...] and {braces} of its own stay\n";
  EXPECT_EQ(in_host_words(text, posix),
            "names in UTF-8; 255 when wrong, 254 on a fault. See quarvel-pack(1).\n"
            "[...] and {braces} of its own stay\n");
  EXPECT_EQ(in_host_words(text, windows),
            "names in UTF-16; -1 when wrong, -2 on a fault. See README.txt.\n"
            "[...] and {braces} of its own stay\n");
  EXPECT_EQ(in_host_words("an open { brace", windows), "an open { brace");
}

}  // namespace
}  // namespace quarvel
