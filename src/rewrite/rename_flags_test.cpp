/*
 * Checks flagging in two stages: the tally that one file's rewriting leaves, then the sum over
 * tallies made by hand. Tally() runs a real rewriting with a FlagCounter watching, and Qualified()
 * turns the entries kept by name into strings that compare as one vector. The sum test changes the
 * same three tallies step by step, so its statements depend on their order.
 */
#include "rewrite/rename_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/file_rewriter.h"
#include "rewrite/rewrite_rules.h"
#include "support/rewrite_lines.h"

namespace vandrel {
namespace {

// The tally of one file's rewriting; the copy must be the rewriting's own.
FlagTally Tally(const std::vector<std::string>& entries, const std::string& source) {
  // Rules and names come from the same entries, so the counter judges by the list that the
  // rewriting applies.
  const RewriteRules rules("kol", entries);
  const RenameNames names("kol", entries);
  FlagTally tally;
  FlagCounter counter(names, source, &tally);
  testing::StringSink sink;
  FileRewriter(rules).Rewrite("x.pas", source, sink, &counter);
  // Must come after the rewriting and before the tally is used: `declared` is filled only here.
  counter.Finish();
  EXPECT_EQ(sink.bytes, testing::RewriteBytes(rules, "x.pas", source));
  return tally;
}

// The qualified names of a tally, "name count line" each.
std::vector<std::string> Qualified(const FlagTally& tally) {
  std::vector<std::string> written;
  for (const FlagTally::Qualified& q : tally.qualified)
    written.push_back(q.name + " " + std::to_string(q.count) + " " + std::to_string(q.first.line));
  return written;
}

TEST(FlagCounterTest, FlagsWhatNoUnitCanBeAndKeepsQualifiedNamesForLater) {
  static const struct {
    const char* what;
    std::vector<std::string> entries;
    std::string source;
    std::size_t flagged;
    std::size_t inside_words;
    std::size_t first_line;
    std::vector<std::string> qualified;
    std::vector<std::string> declared;
  } cases[] = {
      {"a parameter used qualified",
       {"richedit.pas"},
       "unit kolprint;\r\ninterface\r\nconst K = 1;\r\nprocedure RE_Print(RichEdit: PCtl);\r\nimplementation\r\n"
       "procedure RE_Print(RichEdit: PCtl);\r\nbegin\r\n  SendMessage(RichEdit.Handle, 0);\r\nend;\r\nend.\r\n",
       0, 0, 0, {"richedit 1 8"}, {"richedit"}},
      {"reached through a dot, blanks between",
       {"graphs.pas"},
       "begin\r\n  Self.Graphs.Count := 1;\r\n  Form . Graphs.X;\r\n  Graphs.Y;\r\n  A[1..Graphs.Z];\r\nend.\r\n",
       2, 0, 2, {"graphs 2 4"}, {}},
      {"inside longer words, and a hit at the end of a line in every line end",
       {"graphs.pas"},
       "uses GraphsX\r\nuses GraphsX\nuses GraphsX\ruses GraphsX", 4, 4, 1, {}, {}},
      {"a hit that ends the line as the whole word is no flag",
       {"graphs.pas"}, "uses Graphs\r\nuses X,Graphs", 0, 0, 0, {}, {}},
      {"comments and strings are never flagged",
       {"objects.pas"},
       "begin\r\n  { FObjects.Free; } X := 'a.objects.b';\r\n  // Self.Objects.X\r\n  FObjects.Y;\r\nend.\r\n",
       1, 1, 4, {}, {}},
      {"a declaration that the header mode reaches is renamed itself",
       {"richedit.pas"},
       "unit kolprint;\r\ninterface\r\ntype PCtl = Pointer;\r\nprocedure RE_Print(RichEdit: PCtl);\r\n"
       "procedure RichEdit;\r\nimplementation\r\nuses RichEdit;\r\nend.\r\n",
       2, 0, 4, {}, {"richedit"}},
      {"a unit's own qualified use is kept, not flagged",
       {"graphs.pas"}, "uses graphs;\r\nbegin\r\n  graphs.Draw;\r\nend.\r\n", 0, 0, 0, {"graphs 1 3"}, {}},
  };
  for (const auto& c : cases) {
    const FlagTally tally = Tally(c.entries, c.source);
    EXPECT_EQ(tally.flagged, c.flagged) << c.what;
    EXPECT_EQ(tally.inside_words, c.inside_words) << c.what;
    EXPECT_EQ(tally.first.line, c.first_line) << c.what;
    EXPECT_EQ(Qualified(tally), c.qualified) << c.what;
    EXPECT_EQ(tally.declared, c.declared) << c.what;
  }
}

TEST(SumFlagsTest, QualifiedNamesCountWhereAnyFileDeclaresThem) {
  std::vector<FlagTally> tallies(3);
  tallies[0].qualified.push_back({"richedit", 2, {5, "a", "b"}});
  tallies[1].flagged = 1;
  tallies[1].inside_words = 1;
  tallies[1].first = {9, "c", "d"};
  tallies[1].qualified.push_back({"graphs", 4, {3, "e", "f"}});
  // No file declares "richedit" or "graphs" yet, so only the one replacement flagged alone counts.
  EXPECT_EQ(SumFlags(tallies).count, 1u);
  EXPECT_EQ(SumFlags(tallies).file, 1u);
  EXPECT_EQ(SumFlags(tallies).first->line, 9u);
  // Declared in a later file: the earlier file's uses count, and come first.
  tallies[2].declared = {"richedit"};
  FlagSum sum = SumFlags(tallies);
  // The 2 uses of "richedit" plus the 1 flagged alone; the 4 of "graphs" still wait for a
  // declaration.
  EXPECT_EQ(sum.count, 3u);
  EXPECT_EQ(sum.inside_words, 1u);
  EXPECT_EQ(sum.file, 0u);
  EXPECT_EQ(sum.first->line, 5u);
  // Within one file the earlier line is the first.
  tallies[0].declared = {"graphs"};
  sum = SumFlags(tallies);
  EXPECT_EQ(sum.count, 7u);
  EXPECT_EQ(sum.file, 0u);
  tallies[0].qualified.clear();
  sum = SumFlags(tallies);
  EXPECT_EQ(sum.file, 1u);
  EXPECT_EQ(sum.first->line, 3u);
  EXPECT_EQ(SumFlags({}).first, nullptr);
}

}  // namespace
}  // namespace vandrel
