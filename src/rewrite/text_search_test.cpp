/*
 * Pins down the ASCII lowering and the 1-based searches on edge cases: high and zero bytes, empty
 * needles, overlaps and counts out of range.
 */
#include "rewrite/text_search.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(LowerAsciiTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(LowerAscii("AZaz09@[`{"), "azaz09@[`{");
  std::string high;
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  EXPECT_EQ(LowerAscii(high), high);
  // The explicit length keeps the zero byte; built from the bare literal, the string would end
  // after "A".
  EXPECT_EQ(LowerAscii(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(PosOfTest, FirstOccurrenceOneBased) {
  EXPECT_EQ(PosOf("b", "abcb"), 2u);
  EXPECT_EQ(PosOf("abc", "abc"), 1u);
  EXPECT_EQ(PosOf("x", "abc"), 0u);
  EXPECT_EQ(PosOf("", "abc"), 0u);
  // Without the early return for an empty needle, find would match at offset 0 and give 1.
  EXPECT_EQ(PosOf("", ""), 0u);
  EXPECT_EQ(PosOf("B", "abc"), 0u);  // letter case counts
}

// For "abab" in "ababab" the second search resumes at offset 1, finds offset 2 and returns 3.
TEST(NthPosTest, OverlappingOccurrences) {
  static const struct {
    const char* needle;
    const char* text;
    long long n;
    std::size_t pos;
  } cases[] = {
      {"aa", "aaa", 1, 1}, {"aa", "aaa", 2, 2}, {"aa", "aaa", 3, 0}, {"ab", "abxab", 2, 4},
      {"ab", "abxab", 0, 0}, {"ab", "abxab", -1, 0}, {"", "abc", 1, 0},   {"x", "", 1, 0},
      {"a", "aaaa", 4, 4}, {"a", "aaaa", 5, 0},  {"abab", "ababab", 2, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NthPos(c.needle, c.text, c.n), c.pos) << c.needle << " in " << c.text << " #" << c.n;
}

}  // namespace
}  // namespace vandrel
