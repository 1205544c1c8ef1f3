// The reference's own searches and list operations, on which the
// differential tests and the fuzz checks rely.
#include "reference/literal_rewrite.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"

namespace vandrel {
namespace {

TEST(PosOfTest, FirstOccurrenceOneBased) {
  EXPECT_EQ(literal::PosOf("b", "abcb"), 2u);
  EXPECT_EQ(literal::PosOf("abc", "abc"), 1u);
  EXPECT_EQ(literal::PosOf("x", "abc"), 0u);
  EXPECT_EQ(literal::PosOf("", "abc"), 0u);
  EXPECT_EQ(literal::PosOf("", ""), 0u);
  EXPECT_EQ(literal::PosOf("B", "abc"), 0u);  // letter case counts
}

// Each step drops only the bytes up to and including the start of the last match, so matches may
// overlap. For "abab" in "ababab" with n = 2, the first match is at 1, "babab" remains, the next
// is at 2 in it, and the sum is 3.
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
    EXPECT_EQ(literal::NthPos(c.needle, c.text, c.n), c.pos) << c.needle << " in " << c.text << " #" << c.n;
}

TEST(JoinLinesTest, EveryLineEndsInCrLf) {
  EXPECT_EQ(literal::JoinLines({}), "");
  // One empty line still yields its CR LF, which keeps it distinct from the empty list above.
  EXPECT_EQ(literal::JoinLines({""}), "\r\n");
  EXPECT_EQ(literal::JoinLines({"one", "", "three"}), "one\r\n\r\nthree\r\n");
}

TEST(LineListTest, IndexOutOfBounds) {
  std::vector<std::string> list = {"a", "b"};
  literal::PutLine(list, 1, "c");
  EXPECT_EQ(literal::GetLine(list, 1), "c");
  // One index below the range, the count itself as the first one past the end, and one far beyond.
  for (int i : {-1, 2, 32768}) {
    try {
      literal::GetLine(list, i);
      // Reached only when GetLine returns normally; without it a missing bounds check would pass
      // unnoticed.
      ADD_FAILURE() << i;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EStringListError");
      EXPECT_EQ(failure.message(), "List index (" + std::to_string(i) + ") out of bounds");
    }
    EXPECT_THROW(literal::PutLine(list, i, "x"), Failure);
  }
}

}  // namespace
}  // namespace vandrel
