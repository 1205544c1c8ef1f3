/*
 * Checks three parts of the check report on their own: the layout of one changed line, the wording
 * and counting of the flag warning, and the search for files that no list names. The first two get
 * hand-built replacements, marks and tallies and compare the returned text, so they touch no
 * files. The last puts real files under a temporary folder, and one of its tests takes the
 * expected copies from an OutputPlan, so there the list handling and the folder search are tested
 * together. Jobs and tallies are separate vectors paired by index, so a test that fills one must
 * keep the order of the other.
 */
#include "driver/check_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "product/output_plan.h"
#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

TEST(ChangedLineReportTest, ShowsTheLinesAndMarksThePrefixes) {
  const std::string before = "\tFObjects.X; Objects.Done; fREError := 1; { Objects }";
  const std::string after = "\tFkolObjects.X; kolObjects.Done; fREkolerror := 1; { kolObjects }";
  const std::size_t first = after.find("kolObjects.X");
  const std::size_t second = after.find("kolObjects.Done");
  const std::size_t third = after.find("kolerror");
  const std::size_t fourth = after.find("kolObjects }");
  // The second replacement has a blank in the marks below, so the report must leave its place
  // empty rather than close the gap.
  const std::vector<Replacement> replacements = {
      {2, first, true}, {13, second, false}, {28, third, true}, {44, fourth, false}};
  const std::vector<std::string> lines =
      ChangedLineReport("kol.pas", 7, before, after, replacements, "^ ^~", "inside longer words; in a comment", 3, true);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "kol.pas:7:");
  EXPECT_EQ(lines[1], "- " + before);
  // The offsets are taken in the line as written: first is 2, third 36 and fourth 53. That leaves
  // 36 - 2 - 3 = 31 blanks between the first two groups of marks and 53 - 36 - 3 = 14 before the
  // tildes.
  EXPECT_EQ(lines[2], "+ " + after);
  // A tab of the line stays a tab, so the marks stand under the prefixes.
  EXPECT_EQ(lines[3], "  \t ^^^" + std::string(third - first - 3, ' ') + "^^^" + std::string(fourth - third - 3, ' ') +
                          "~~~ inside longer words; in a comment");
  // The 2 stands for the "- " or "+ " before the text, which the mark line matches with two
  // blanks; the first caret is thus at index 4.
  EXPECT_EQ(lines[3].find('^'), 2 + first);
  // The marks are as wide as the prefix the run gives.
  const std::vector<std::string> wide = ChangedLineReport("a.pas", 1, "x.y", "pfx_x.y", {{{0, 0, false}}}, "^", "r", 4, true);
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[3], "  ^^^^ r");
}

// A blank mark adds no fourth line, while located false adds one even when there are no
// replacements to mark.
TEST(ChangedLineReportTest, NoMarksWithoutMarkedReplacementsAndASayWhenNotLocated) {
  const std::vector<Replacement> outside = {{5, 5, false}};
  EXPECT_EQ(ChangedLineReport("a.pas", 1, "uses b;", "uses kolb;", outside, " ", "", 3, true).size(), 3u);
  const std::vector<std::string> lines = ChangedLineReport("a.pas", 2, "x", "y", {}, "", "", 3, false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find("could not be told apart"), std::string::npos);
}

// A tally of `count` flags inside longer words, the first at `line`.
FlagTally InsideWords(std::size_t count, std::size_t line, std::string before, std::string after) {
  // Both counts are set alike, so that the warning uses its "inside longer words" form and not the
  // general one.
  FlagTally tally;
  tally.flagged = count;
  tally.inside_words = count;
  tally.first = {line, std::move(before), std::move(after)};
  return tally;
}

TEST(FlagWarningTest, CountsAllAndNamesTheFirstInListOrder) {
  const std::vector<FileJob> jobs = {{"kol.pas", "portedlib/kol.pas"}, {"a.pas", "x"}, {"b.pas", "y"}};
  std::vector<FlagTally> tallies(3);
  EXPECT_EQ(FlagWarning(jobs, tallies), "");
  tallies[1] = InsideWords(2, 14, "  FObjects.Free;", "  FkolObjects.Free;");
  tallies[2] = InsideWords(1, 3, "x", "y");
  EXPECT_EQ(FlagWarning(jobs, tallies),
            "vandrel: 3 replacements inside longer words, the first in a.pas line 14: \"  FObjects.Free;\" becomes "
            "\"  FkolObjects.Free;\"; vandrel --check lists them all");
  // A total of one must also switch the wording to the singular.
  tallies = {{}, {}, InsideWords(1, 1, "a", "b")};
  EXPECT_NE(FlagWarning(jobs, tallies).find("1 replacement inside a longer word, the first in b.pas line 1"),
            std::string::npos);
}

// A qualified name counts once a listed file, this one or another,
// declares it; then the first flag of a file may be one of those.
TEST(FlagWarningTest, CountsQualifiedNamesThatAListedFileDeclares) {
  const std::vector<FileJob> jobs = {{"kol.pas", "x"}, {"kolprint.pas", "y"}};
  std::vector<FlagTally> tallies(2);
  tallies[1] = InsideWords(1, 12, "FRichEdit.X;", "FkolRichEdit.X;");
  tallies[1].qualified.push_back({"richedit", 2, {10, "RichEdit.Handle", "kolrichedit.Handle"}});
  EXPECT_EQ(FlagWarning(jobs, tallies).rfind("vandrel: 1 replacement inside a longer word, the first in kolprint.pas line 12", 0), 0u);
  tallies[0].declared.push_back("richedit");
  EXPECT_EQ(FlagWarning(jobs, tallies),
            "vandrel: 3 replacements that rename something other than a unit, the first in kolprint.pas line 10: "
            "\"RichEdit.Handle\" becomes \"kolrichedit.Handle\"; vandrel --check lists them all");
}

// The warning shows at most 200 bytes of each line, and "..." after a line
// that it cuts.
TEST(FlagWarningTest, ALongLineIsCutAfterTwoHundredBytes) {
  const std::vector<FileJob> jobs = {{"kol.pas", "x"}};
  static const struct {
    std::size_t size;
    std::size_t shown;
    bool cut;
  } cases[] = {{199, 199, false}, {200, 200, false}, {201, 200, true}, {5000, 200, true}};
  for (const auto& c : cases) {
    const std::vector<FlagTally> tallies = {InsideWords(1, 1, std::string(c.size, 'a'), std::string(c.size, 'b'))};
    const std::string warning = FlagWarning(jobs, tallies);
    // The quotes on both sides fix the length exactly: a run one byte longer or shorter would not
    // match.
    const std::string shown_before = "\"" + std::string(c.shown, 'a') + (c.cut ? "..." : "") + "\" becomes ";
    const std::string shown_after = "\"" + std::string(c.shown, 'b') + (c.cut ? "..." : "") + "\";";
    EXPECT_NE(warning.find(shown_before), std::string::npos) << c.size;
    EXPECT_NE(warning.find(shown_after), std::string::npos) << c.size;
  }
}

class LeftOverFilesTest : public testing::TempFolderTest {};

TEST_F(LeftOverFilesTest, NamesFilesNoListNamesBelowTheFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder() / "portedlib" / "src");
  for (const char* name : {"portedlib/kol.pas", "portedlib/kolgraphs.pas", "portedlib/graphs.pas",
                           "portedlib/old.inc", "portedlib/kol.ppu", "portedlib/kol.o", "portedlib/libimpkol.a",
                           "portedlib/src/x.pas", "portedlib/src/y.pas", "portedlib/.vandrel-tmp-41-0",
                           "portedlib/src/.vandrel-tmp-7-3", "portedlib/vandrel-tmp-1-1",
                           "portedlib/.vandrel-tmp-notes", "portedlib/.vandrel-tmp-1-"})
    WriteFile(name, "");
  // KOL.pas has to match kol.pas on disk, and the backslash in src\x.pas has to match the
  // subfolder. As graphs.pas is in both lists, its copy is kolgraphs.pas, and a plain graphs.pas
  // in the folder is left over.
  const LineList need_list = testing::ListOf({"KOL.pas", "graphs.pas", "src\\x.pas"});
  const LineList rename_list = testing::ListOf({"graphs.pas"});
  const OutputPlan plan("kol", need_list, rename_list, "portedlib");
  const FolderLeftOvers found = LeftOverFiles("portedlib", plan.outputs());
  // Only the tool's own form of the name is a temporary.
  const std::vector<std::string> unlisted = {JoinPath("portedlib", ".vandrel-tmp-1-"),
                                             JoinPath("portedlib", ".vandrel-tmp-notes"),
                                             JoinPath("portedlib", "graphs.pas"), JoinPath("portedlib", "old.inc"),
                                             JoinPath(JoinPath("portedlib", "src"), "y.pas"),
                                             JoinPath("portedlib", "vandrel-tmp-1-1")};
  // Comparing whole vectors checks the sorted order too.
  EXPECT_EQ(found.unlisted, unlisted);
  // Both names have the leading dot and two numbers; the near misses above lack the dot, the
  // numbers or the second number. One lies in src, so the subfolder is searched for temporaries as
  // well.
  const std::vector<std::string> temporaries = {JoinPath("portedlib", ".vandrel-tmp-41-0"),
                                                JoinPath(JoinPath("portedlib", "src"), ".vandrel-tmp-7-3")};
  EXPECT_EQ(found.temporaries, temporaries);
}

// Every file the compiler writes is left out, in any letter case; a name
// that only ends like one, or holds one before its end, is not.
TEST_F(LeftOverFilesTest, LeavesOutEveryCompilerOutput) {
  static const struct {
    const char* name;
    bool left_out;
  } cases[] = {
      {"kol.ppu", true},  {"KOL.PPU", true},  {"kol.o", true},    {"KOL.O", true},    {"libimpkol.a", true},
      {"LIBIMPKOL.A", true}, {"kol.s", true}, {"KOL.S", true},    {"kol.rst", true},  {"KOL.RST", true},
      {"kol.rsj", true},  {"KOL.Rsj", true},  {"kol.rsjx", false}, {"kolppu", false}, {"kol.ppu.bak", false},
      {"kol.so", false},
  };
  for (const auto& c : cases) {
    // Clear the folder for each case, or a file kept from an earlier one could fill unlisted and
    // hide the result of this one.
    std::filesystem::remove_all(folder() / "portedlib");
    WriteFile(std::string("portedlib/") + c.name, "");
    // With no outputs given, the ending of the name alone decides whether the file is reported.
    const FolderLeftOvers found = LeftOverFiles("portedlib", {});
    EXPECT_EQ(found.unlisted.empty(), c.left_out) << c.name;
  }
}

}  // namespace
}  // namespace vandrel
