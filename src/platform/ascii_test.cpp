#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(LowerAsciiTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(LowerAscii("AZaz09@[`{"), "azaz09@[`{");
  std::string high;
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  EXPECT_EQ(LowerAscii(high), high);
  // The explicit length 3 keeps the bytes after the NUL; a plain literal would end there.
  EXPECT_EQ(LowerAscii(std::string("A\0B", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace vandrel
