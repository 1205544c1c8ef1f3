/*
 * Pins down the exact text of the changed-line report and of the run's warning, and which files
 * count as left over. The report and warning tests pass hand-made replacements and tallies, so no
 * source is rewritten; the left-over test creates real files and compares them with the outputs of
 * a real OutputPlan.
 */
#include "driver/check_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/output_plan.h"
#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

TEST(ChangedLineReportTest, ShowsTheLinesAndMarksThePrefixesInsideWords) {
  const std::string before = "\tFObjects.X; Objects.Done; fREError := 1;";
  const std::string after = "\tFkolObjects.X; kolObjects.Done; fREkolerror := 1;";
  const std::size_t first = after.find("kolObjects.X");
  const std::size_t second = after.find("kolObjects.Done");
  const std::size_t third = after.find("kolerror");
  // The prefixes start at offsets 2, 16 and 36 of `after`. The middle one is flagged as outside a
  // word, so it must get no carets although it is a replacement like the others.
  const std::vector<Replacement> replacements = {{2, first, true}, {13, second, false}, {28, third, true}};
  const std::vector<std::string> lines = ChangedLineReport("kol.pas", 7, before, after, replacements, true);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "kol.pas:7:");
  EXPECT_EQ(lines[1], "- " + before);
  EXPECT_EQ(lines[2], "+ " + after);
  // A tab of the line stays a tab, so the carets stand under the prefixes.
  EXPECT_EQ(lines[3], "  \t ^^^" + std::string(third - first - 3, ' ') + "^^^ inside longer words");
  // The first caret is at place 4: two for the margin and two for the tab and the F before the
  // prefix.
  EXPECT_EQ(lines[3].find('^'), 2 + first);
}

// A located line with nothing to mark gives three lines. A line that is not located gets a fourth,
// the remark in place of carets, even with an empty list of replacements.
TEST(ChangedLineReportTest, NoMarksWithoutReplacementsInsideWordsAndASayWhenNotLocated) {
  const std::vector<Replacement> outside = {{5, 5, false}};
  EXPECT_EQ(ChangedLineReport("a.pas", 1, "uses b;", "uses kolb;", outside, true).size(), 3u);
  const std::vector<std::string> lines = ChangedLineReport("a.pas", 2, "x", "y", {}, false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find("could not be told apart"), std::string::npos);
}

TEST(InsideWordWarningTest, CountsAllAndNamesTheFirstInListOrder) {
  const std::vector<FileJob> jobs = {{"kol.pas", "portedlib/kol.pas"}, {"a.pas", "x"}, {"b.pas", "y"}};
  // Fresh tallies count nothing, so the warning must be empty although there are three jobs.
  std::vector<InsideWordTally> tallies(3);
  EXPECT_EQ(InsideWordWarning(jobs, tallies), "");
  tallies[1] = {2, 14, "  FObjects.Free;", "  FkolObjects.Free;"};
  tallies[2] = {1, 3, "x", "y"};
  EXPECT_EQ(InsideWordWarning(jobs, tallies),
            "vandrel: 3 replacements inside longer words, the first in a.pas line 14: \"  FObjects.Free;\" becomes "
            "\"  FkolObjects.Free;\"; vandrel --check lists them all");
  // The total of 1 checks the singular wording, and the two empty tallies before it check that the
  // job is picked by index.
  tallies = {{}, {}, {1, 1, "a", "b"}};
  EXPECT_NE(InsideWordWarning(jobs, tallies).find("1 replacement inside a longer word, the first in b.pas line 1"),
            std::string::npos);
}

TEST(InsideWordWarningTest, ALongLineIsShortened) {
  const std::vector<FileJob> jobs = {{"kol.pas", "x"}};
  const std::vector<InsideWordTally> tallies = {{1, 1, std::string(5000, 'a'), std::string(5003, 'b')}};
  const std::string warning = InsideWordWarning(jobs, tallies);
  // Each quoted line shrinks to 203 bytes, and the words around them take about 120, so the limit
  // fails if either line is left whole.
  EXPECT_LT(warning.size(), 600u);
  EXPECT_NE(warning.find(std::string(200, 'a') + "...\""), std::string::npos);
}

class LeftOverFilesTest : public testing::TempFolderTest {};

TEST_F(LeftOverFilesTest, NamesFilesNoListNamesBelowTheFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder() / "portedlib" / "src");
  for (const char* name : {"portedlib/kol.pas", "portedlib/kolgraphs.pas", "portedlib/graphs.pas",
                           "portedlib/old.inc", "portedlib/kol.ppu", "portedlib/kol.o", "portedlib/libimpkol.a",
                           "portedlib/src/x.pas", "portedlib/src/y.pas"})
    WriteFile(name, "");
  // The list differs from the files on disk in letter case (KOL.pas) and in separator (src\x.pas),
  // and both must still match.
  const LineList need_list = testing::ListOf({"KOL.pas", "graphs.pas", "src\\x.pas"});
  const LineList rename_list = testing::ListOf({"graphs.pas"});
  const OutputPlan plan("kol", need_list, rename_list, "portedlib");
  // The plan names the copy of graphs.pas kolgraphs.pas, so the plain graphs.pas is left over. The
  // .ppu, .o and .a files are missing here because compiler output is skipped.
  const std::vector<std::string> expected = {JoinPath("portedlib", "graphs.pas"), JoinPath("portedlib", "old.inc"),
                                             JoinPath(JoinPath("portedlib", "src"), "y.pas")};
  EXPECT_EQ(LeftOverFiles("portedlib", plan.outputs()), expected);
}

}  // namespace
}  // namespace vandrel
