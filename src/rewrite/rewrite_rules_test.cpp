#include "rewrite/rewrite_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/rewrite_lines.h"

namespace vandrel {
namespace {

// Rules whose automaton would take more than the limit fail with
// EOutOfMemory, before the room is taken; below the limit, a dense table
// that would be larger than its own limit gives way to the compact form,
// which rewrites the same.
TEST(RewriteRulesTest, SizesAreCheckedBeforeTheRoomIsTaken) {
  // A name of 100 000 letters, no two alike in a row, and none of the mode
  // keywords in it.
  const std::string letters = "hjklmpqwxyz";
  std::string name;
  for (unsigned x = 1; name.size() < 100000;) {
    x = x * 1103515245u + 12345u;
    const char c = letters[(x >> 16) % letters.size()];
    if (name.empty() || name.back() != c) name += c;
  }
  const std::vector<std::string> entries = {name + ".pas", "graphs.pas"};
  struct Case {
    std::size_t most_bytes;
    std::size_t most_dense_bytes;
    bool fails;
    bool dense;
  };
  const Case cases[] = {
      {std::size_t{1} << 20, std::size_t{16} << 20, true, false},   // 100 000 nodes need more than 1 MiB
      {std::size_t{64} << 20, std::size_t{1} << 20, false, false},  // the table would take some 13 MB
      {SIZE_MAX, SIZE_MAX, false, true},
  };
  for (const Case& c : cases) {
    AutomatonLimits limits;
    limits.most_bytes = c.most_bytes;
    limits.most_dense_bytes = c.most_dense_bytes;
    try {
      const RewriteRules rules("kol", entries, limits);
      EXPECT_FALSE(c.fails) << c.most_bytes;
      EXPECT_EQ(testing::IsDense(rules.automaton()), c.dense) << c.most_bytes;
      std::vector<std::string> lines = {"uses Graphs, " + name + "x;", "begin graphs.x; " + name + "."};
      testing::RewriteLines(rules, "unit.pas", lines);
      EXPECT_TRUE(lines == (std::vector<std::string>{"uses kolgraphs, kol" + name + "x;",
                                                     "begin kolgraphs.x; kol" + name + "."}));
    } catch (const Failure& failure) {
      EXPECT_TRUE(c.fails) << c.most_bytes;
      EXPECT_EQ(failure.kind(), "EOutOfMemory");
      EXPECT_EQ(failure.message(), "Out of memory");
    }
  }
}

}  // namespace
}  // namespace vandrel
