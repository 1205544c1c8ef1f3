/*
 * Checks OutputName and OutputPlan, first with fixed tables for the renaming and the deletions,
 * then by comparing the deletions for random lists with those of a plain double loop. Except in
 * OutputNameTest, expected paths come from OutputName too, so only that test would notice a change
 * in how a path is put together.
 */
#include "product/output_plan.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/line_files.h"

namespace vandrel {
namespace {

using Names = std::vector<std::string>;

std::string Copy(const std::string& name) { return OutputName("kol", name, false); }
std::string Prefixed(const std::string& name) { return OutputName("kol", name, true); }

TEST(OutputNameTest, PrefixOnlyWhenRenamedInTheSystemsLocalForm) {
  const std::string sep(1, PathSeparator());
  EXPECT_EQ(OutputName("kol", "graphs.pas", true), "portedlib" + sep + "kolgraphs.pas");
  EXPECT_EQ(OutputName("kol", "graphs.pas", false), "portedlib" + sep + "graphs.pas");
  EXPECT_EQ(OutputName("kol", "Sub\\KOLadd.PAS", true), "portedlib" + sep + LocalFileName("kolSub\\KOLadd.PAS"));
}

TEST(OutputPlanTest, RenamedWhenSomeRenameEntryIsEqualIgnoringAsciiCase) {
  const LineList rename_list = testing::ListOf({"graphs.pas", "TOOLS.PAS", "graphs.pas"});
  static const struct {
    const char* entry;
    bool renamed;
  } cases[] = {
      {"Tools.pas", true},   {"graphs.pas", true}, {"graphs", false}, {"tools.pas ", false},
      // Bytes from 128 up are compared as they are.
      {"\xC0.pas", false},
  };
  for (const auto& c : cases) {
    const OutputPlan plan("kol", testing::ListOf({c.entry}), rename_list);
    ASSERT_EQ(plan.outputs().size(), 1u);
    EXPECT_EQ(plan.outputs()[0], c.renamed ? Prefixed(c.entry) : Copy(c.entry)) << c.entry;
  }
  // 0xC0 and 0xE0 are the two cases of one Cyrillic letter in code page 1251, but ASCII lowering
  // leaves both bytes alone, so the entry gets no prefix.
  EXPECT_EQ(OutputPlan("kol", testing::ListOf({"\xC0.pas"}), testing::ListOf({"\xE0.pas"})).outputs(),
            Names{Copy("\xC0.pas")});
  // outputs() goes by need index, so a repeated entry keeps its own place; only deletions() drops
  // repeats.
  EXPECT_EQ(OutputPlan("kol", testing::ListOf({"x.pas", "x.pas"}), LineList()).outputs(),
            (Names{Copy("x.pas"), Copy("x.pas")}));
}

// In "each name once", x.pas differs from a.pas and gives the plain copy, then a.pas equals it and
// gives the prefixed one; b.pas adds its plain copy, and the second a.pas adds nothing.
TEST(OutputPlanTest, DeletionsOfTheCleanUp) {
  static const struct {
    const char* label;
    Names need;
    Names rename;
    Names deletions;
  } cases[] = {
      {"equal and differing entries", {"graphs.pas", "kol.pas"}, {"graphs.pas", "tools.pas"},
       {Prefixed("graphs.pas"), Copy("graphs.pas"), Copy("kol.pas")}},
      {"a differing entry first comes first", {"graphs.pas"}, {"tools.pas", "graphs.pas"},
       {Copy("graphs.pas"), Prefixed("graphs.pas")}},
      {"only equal entries: no unprefixed copy", {"graphs.pas"}, {"graphs.pas", "graphs.pas"}, {Prefixed("graphs.pas")}},
      {"letter case counts", {"Graphs.pas"}, {"graphs.pas"}, {Copy("Graphs.pas")}},
      {"\".txt\" as listed, case-sensitively", {"readme.txt", "NOTES.TXT", "a.txt.bak"}, {"x.pas"},
       {Copy("NOTES.TXT")}},
      {"each name once", {"a.pas", "b.pas", "a.pas"}, {"x.pas", "a.pas"},
       {Copy("a.pas"), Prefixed("a.pas"), Copy("b.pas")}},
      {"an empty rename list", {"a.pas"}, {}, {}},
      {"an empty need list", {}, {"a.pas"}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OutputPlan("kol", testing::ListOf(c.need), testing::ListOf(c.rename)).deletions(), c.deletions)
        << c.label;
}

// The clean-up's rule walked literally: every pair of entries, in order.
Names LiteralDeletions(const Names& need, const Names& rename) {
  Names deletions;
  std::set<std::string> seen;
  for (const std::string& n : need) {
    if (n.find(".txt") != std::string::npos) continue;
    for (const std::string& r : rename) {
      const std::string path = OutputName("kol", n, r == n);
      // insert().second is true only for a path not seen before, which keeps the first place of
      // each.
      if (seen.insert(path).second) deletions.push_back(path);
    }
  }
  return deletions;
}

TEST(OutputPlanTest, DeletionsAreThoseOfEveryPairInOrder) {
  // The fixed seed draws the same lists in every run, so a failure can be repeated.
  std::mt19937 random(3);
  // So few names make duplicates and case twins frequent. "kola.pas" is also what "a.pas" becomes
  // with the prefix, so different entries can lead to one path, which must still be listed once.
  static const char* const kNames[] = {"a.pas", "A.pas", "b.pas", "x.txt", "X.TXT", "", "kola.pas", "sub\\a.pas"};
  for (int round = 0; round < 2000; ++round) {
    Names need, rename;
    // The length is 0 to 5, so empty lists come up as well.
    for (std::size_t i = random() % 6; i > 0; --i) need.push_back(kNames[random() % std::size(kNames)]);
    for (std::size_t i = random() % 6; i > 0; --i) rename.push_back(kNames[random() % std::size(kNames)]);
    ASSERT_EQ(OutputPlan("kol", testing::ListOf(need), testing::ListOf(rename)).deletions(),
              LiteralDeletions(need, rename))
        << ::testing::PrintToString(need) << " " << ::testing::PrintToString(rename);
  }
}

}  // namespace
}  // namespace vandrel
