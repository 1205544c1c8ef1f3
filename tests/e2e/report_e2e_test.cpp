// End-to-end tests of the reports: `vandrel --check` (what the rewriting
// would do, with nothing written or started), the warning of a run on
// standard error, and `vandrel --write-lists`.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"

namespace vandrel::e2e {
namespace {

namespace fs = std::filesystem;

// A library whose rename list damages code: objects falls inside FObjects.
constexpr char kDamagedKol[] =
    "unit kol;\r\ninterface\r\nuses Windows, objects;\r\nimplementation\r\nbegin\r\n"
    "  FObjects.Free;\r\n  objects.Done;\r\nend.\r\n";

class ReportTest : public E2eTest {
 protected:
  void LayDamagedLibrary() {
    WriteFile("needfiles.txt", "kol.pas\r\nobjects.pas\r\n");
    WriteFile("renfiles.txt", "objects.pas\r\n");
    WriteFile("kol.pas", kDamagedKol);
    WriteFile("objects.pas", "unit objects;\r\nend.\r\n");
  }
  void LayCleanLibrary() {
    WriteFile("needfiles.txt", "kol.pas\r\ngraphs.pas\r\n");
    WriteFile("renfiles.txt", "graphs.pas\r\n");
    WriteFile("kol.pas", "unit kol;\r\nuses graphs;\r\nbegin\r\n  graphs.Draw;\r\nend.\r\n");
    WriteFile("graphs.pas", "unit graphs;\r\nend.\r\n");
  }
  ProcessResult RunWith(const std::vector<std::string>& args, const std::string& input = kDefaultInput) {
    RunOptions options;
    options.args = args;
    options.stdin_bytes = input;
    return Run(options);
  }
};

TEST_F(ReportTest, CheckShowsTheChangesMarksTheDamageAndTouchesNothing) {
  LayDamagedLibrary();
  const FolderSnapshot before = Snapshot();
  const ProcessResult result = RunWith({"--check"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(Printable(result.out),
            Printable(kBanner + CrLf({"kol.pas:3:", "- uses Windows, objects;", "+ uses Windows, kolobjects;",
                                      "kol.pas:6:", "-   FObjects.Free;", "+   Fkolobjects.Free;",
                                      "     ^^^ inside a longer word", "kol.pas:7:", "-   objects.Done;",
                                      "+   kolobjects.Done;", "objects.pas:1:", "- unit objects;",
                                      "+ unit kolobjects;",
                                      "2 files checked, 2 files with changes: 4 lines would change, with 4 "
                                      "replacements, 1 of them inside longer words.",
                                      "0 files in portedlib that no list names."})));
  EXPECT_EQ(result.err, "");
  // No portedlib, no file changed, no compiler or viewer started.
  EXPECT_TRUE(SameFiles(before, Snapshot()));
  EXPECT_TRUE(StandinCalls("fpc").empty());
  EXPECT_TRUE(StandinCalls("notepad").empty());
}

TEST_F(ReportTest, CheckOfACleanLibraryEndsWithZeroAndNamesFilesLeftInPortedlib) {
  LayCleanLibrary();
  WriteFile("portedlib/kol.pas", "from an earlier run\r\n");
  WriteFile("portedlib/kol.ppu", "");
  WriteFile("portedlib/old.pas", "from an earlier run\r\n");
  const FolderSnapshot before = Snapshot();
  const ProcessResult result = RunWith({"--check"});
  EXPECT_EQ(result.exit_status, 0);
  const std::string tail = CrLf({"Files in portedlib that no list names (left from earlier runs):",
                                 "  portedlib" + Sep() + "old.pas",
                                 "2 files checked, 2 files with changes: 3 lines would change, with 3 "
                                 "replacements, 0 of them inside longer words.",
                                 "1 file in portedlib that no list names."});
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(Printable(result.out.substr(result.out.size() - tail.size())), Printable(tail));
  EXPECT_EQ(result.out.find("^"), std::string::npos);
  EXPECT_TRUE(SameFiles(before, Snapshot()));
}

// Missing lists or sources: the run's checks and messages, with its wait
// for Enter, and then the end a run has there.
TEST_F(ReportTest, CheckMeetsMissingFilesAsARunDoes) {
  const ProcessResult no_lists = RunWith({"--check"}, "");
  EXPECT_EQ(Printable(no_lists.out), Printable(kBanner + ListsMissingPair()));
  EXPECT_EQ(no_lists.exit_status, 0);
  WriteFile("needfiles.txt", "kol.pas\r\nmissing.pas\r\n");
  WriteFile("renfiles.txt", "");
  WriteFile("kol.pas", "unit kol;\r\n");
  const FolderSnapshot before = Snapshot();
  const ProcessResult run = RunWith({}, "\r\n");
  const ProcessResult check = RunWith({"--check"}, "\r\n");
  EXPECT_EQ(Printable(check.out), Printable(run.out));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(check.out.find("Some files does not exist"), std::string::npos);
  EXPECT_TRUE(SameFiles(before, Snapshot()));
}

TEST_F(ReportTest, ArgumentsBesideTheReportsAreUsageErrors) {
  LayCleanLibrary();
  const FolderSnapshot before = Snapshot();
  static const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--check", "x"}, "vandrel: unexpected argument 'x'"},
      {{"--force"}, "vandrel: option '--force' goes only with '--write-lists'"},
      {{"--check", "--write-lists"}, "vandrel: option '--check' cannot be used with '--write-lists'"},
      {{"--write-lists", "--force", "-v"}, "vandrel: unknown option '-v'"},
      {{"--write-lists", "--version"}, "vandrel: option '--write-lists' cannot be used with '--version'"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunWith(c.args);
    EXPECT_EQ(result.exit_status, 2) << c.says;
    EXPECT_EQ(result.out, "") << c.says;
    EXPECT_EQ(result.err.rfind(c.says, 0), 0u) << result.err;
    EXPECT_NE(result.err.find("vandrel --help"), std::string::npos) << result.err;
  }
  EXPECT_TRUE(SameFiles(before, Snapshot()));
  EXPECT_TRUE(StandinCalls("fpc").empty());
}

// A run tells the damage on standard error before the compiler starts and
// writes on standard output exactly what it wrote before.
TEST_F(ReportTest, ARunWarnsOfReplacementsInsideWordsOnStandardErrorOnly) {
  LayCleanLibrary();
  const ProcessResult clean = RunWith({});
  EXPECT_EQ(clean.err, "");
  LayDamagedLibrary();
  const ProcessResult damaged = RunWith({});
  EXPECT_EQ(damaged.exit_status, 0);
  const std::string end = CurrentTarget().windows ? "\r\n" : "\n";
  EXPECT_EQ(Printable(damaged.err),
            Printable("vandrel: 1 replacement inside a longer word, the first in kol.pas line 6: \"  FObjects.Free;\" "
                      "becomes \"  Fkolobjects.Free;\"; vandrel --check lists them all" + end));
  EXPECT_EQ(damaged.out.find("vandrel:"), std::string::npos);
  EXPECT_EQ(damaged.out.rfind(kBanner + StartPair(), 0), 0u) << Printable(damaged.out);
  EXPECT_EQ(ReadFile("portedlib/kol.pas"),
            "unit kol;\r\ninterface\r\nuses Windows, kolobjects;\r\nimplementation\r\nbegin\r\n"
            "  Fkolobjects.Free;\r\n  kolobjects.Done;\r\nend.\r\n");
  EXPECT_EQ(StandinCalls("fpc").size(), 2u);  // the compiler still runs, after the warning
}

// A tiny library: kol.pas uses graphs and includes two files, one of them
// named .pas; types clashes with a unit of the compiler; objects too, but
// its name is inside FObjects and kol.pas does not need it; a backup copy
// that says "unit KOL"; a demo folder.
class WriteListsTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    WriteFile("kol.pas",
              "unit KOL;\r\n{$I delphidef.inc}\r\ninterface\r\nuses Windows, Graphs;\r\n"
              "type TX = class FObjects: Integer; end;\r\nimplementation\r\n{$I parts.pas}\r\nend.\r\n");
    WriteFile("delphidef.inc", "{$define asm_version}\r\n");
    WriteFile("parts.pas", "procedure P; begin end;\r\n");
    WriteFile("Graphs.pas", "unit Graphs;\r\nend.\r\n");
    WriteFile("types.pas", "unit types;\r\nend.\r\n");
    WriteFile("objects.pas", "unit objects;\r\nend.\r\n");
    WriteFile("kol_backup.pas", "unit KOL;\r\nend.\r\n");
    WriteFile("demo/demo.pas", "program demo;\r\nend.\r\n");
    WriteFile("fpcunits/types.ppu", "");
    WriteFile("fpcunits/objects.ppu", "");
  }
  ProcessResult WriteLists(const std::vector<std::string>& args, bool with_compiler = true) {
    RunOptions options;
    options.args = args;
    options.input = Input::kNull;
    // The stand-in answers the question for the unit folders.
    options.env["VANDREL_STANDIN_OUTPUT"] = "Using unit path: fpcunits" + Sep() + "\r\n";
    if (!with_compiler) {
      options.standins = {};
      options.system_path = false;
    }
    return Run(options);
  }
};

TEST_F(WriteListsTest, WritesTheListsWithTheirReasons) {
  const ProcessResult result = WriteLists({"--write-lists"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Printable(ReadFile("needfiles.txt")),
            Printable(CrLf({"kol.pas", "Graphs.pas", "delphidef.inc", "parts.pas", "objects.pas", "types.pas"})));
  EXPECT_EQ(Printable(ReadFile("renfiles.txt")), Printable(CrLf({"Graphs.pas", "types.pas"})));
  for (const char* says : {"needfiles.txt: parts.pas (included by kol.pas)\r\n",
                           "left out: kol_backup.pas (its header names the unit KOL",
                           "renamed: Graphs.pas (kol.pas needs it", "renamed: types.pas (the compiler has a unit",
                           "not renamed: objects.pas (the compiler has a unit of that name"})
    EXPECT_NE(result.out.find(says), std::string::npos) << says << "\n" << result.out;
  // The compiler was asked, and nothing it could build was given to it.
  const std::vector<StandinCall> calls = StandinCalls("fpc");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_GE(calls[0].args.size(), 2u);
  EXPECT_EQ(calls[0].args[1], "-vt");
  // The lists it wrote give no damage.
  RunOptions check;
  check.args = {"--check"};
  EXPECT_EQ(Run(check).exit_status, 0);
}

TEST_F(WriteListsTest, KeepsListsThatExistUnlessForced) {
  WriteFile("needfiles.txt", "mine\r\n");
  const ProcessResult refused = WriteLists({"--write-lists"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("needfiles.txt exists already; vandrel --write-lists --force"), std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadFile("needfiles.txt"), "mine\r\n");
  EXPECT_FALSE(Exists("renfiles.txt"));
  const ProcessResult forced = WriteLists({"--force", "--write-lists"});
  EXPECT_EQ(forced.exit_status, 0);
  EXPECT_EQ(ReadFile("needfiles.txt").rfind("kol.pas\r\n", 0), 0u);
}

// The two lists are a pair: when one of them cannot be replaced (read-only,
// or a folder in its place), the run ends with the failure report and
// neither list changes, and nothing of the attempt is left.
TEST_F(WriteListsTest, ListsAreReplacedAsAPairOrNotAtAll) {
  for (const bool folder_in_place : {false, true}) {
    SCOPED_TRACE(folder_in_place ? "renfiles.txt a folder" : "renfiles.txt read-only");
    WriteFile("needfiles.txt", "mine\r\n");
    fs::remove_all(folder() / "renfiles.txt");
    if (folder_in_place) {
      fs::create_directory(folder() / "renfiles.txt");
    } else {
      WriteFile("renfiles.txt", "my renames\r\n");
      fs::permissions(folder() / "renfiles.txt",
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    const ProcessResult result = WriteLists({"--write-lists", "--force"});
    EXPECT_EQ(result.exit_status, 217);
    EXPECT_EQ(ReadFile("needfiles.txt"), "mine\r\n");
    if (!folder_in_place) {
      EXPECT_EQ(ReadFile("renfiles.txt"), "my renames\r\n");
    }
    for (const auto& entry : fs::directory_iterator(folder()))
      EXPECT_EQ(entry.path().filename().string().rfind(".vandrel-tmp-", 0), std::string::npos) << entry.path();
    fs::permissions(folder() / "renfiles.txt", fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(WriteListsTest, WithoutACompilerSaysSoAndRenamesWhatKolNeeds) {
  const ProcessResult result = WriteLists({"--write-lists"}, false);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.err.find("was not found"), std::string::npos) << result.err;
  EXPECT_EQ(Printable(ReadFile("renfiles.txt")), Printable(CrLf({"Graphs.pas"})));
}

}  // namespace
}  // namespace vandrel::e2e
