/*
 * Checks that lowering changes only the letters A to Z, and that the comparison follows it in
 * either argument order, zero bytes and high bytes included.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(LowerAsciiTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(LowerAscii("AZaz09@[`{"), "azaz09@[`{");
  std::string high;
  // The counter is an int because a char could not hold 256, the value that ends the loop.
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  EXPECT_EQ(LowerAscii(high), high);
  // The explicit length 3 keeps the zero byte and the letter after it; without it the text would
  // end at the zero.
  EXPECT_EQ(LowerAscii(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(LowerAsciiTest, EqualIgnoringAsciiCaseComparesTheLoweredBytes) {
  struct Case {
    std::string_view a, b;
    bool equal;
  } const cases[] = {
      {"", "", true},
      {"Notepad.EXE", "notepad.exe", true},
      {"UTF-8", "utf-8", true},
      {"utf8", "utf-8", false},           // lengths differ
      {"@[`{", "`{@[", false},            // neighbours of the letters stay
      {"\xC0", "\xE0", false},          // bytes from 128 up are no letters
      {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
      {std::string_view("a\0b", 3), std::string_view("A\0C", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace vandrel
