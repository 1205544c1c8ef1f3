// End-to-end tests of the reports: `vandrel --check` (what the rewriting
// would do, with nothing written or started), the warning of a run on
// standard error, and `vandrel --write-lists`.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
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

// Fixture for the report tests. It offers two small libraries, one whose rename list hits a longer
// word and one whose list hits unit names alone, so that a test can expect flagged or unflagged
// results from the same kind of run.
class ReportTest : public E2eTest {
 protected:
  // The word objects occurs three times in kol.pas (the uses clause, FObjects, objects.Done) and
  // once in the header of objects.pas. That gives the 4 replacements on 4 lines that the tests
  // count, with the one in FObjects as the damage. A change to kDamagedKol moves these counts and
  // the line numbers 3, 6 and 7.
  void LayDamagedLibrary() {
    WriteFile("needfiles.txt", "kol.pas\r\nobjects.pas\r\n");
    WriteFile("renfiles.txt", "objects.pas\r\n");
    WriteFile("kol.pas", kDamagedKol);
    WriteFile("objects.pas", "unit objects;\r\nend.\r\n");
  }
  // The word graphs stands alone wherever it occurs: twice in kol.pas and once in the header of
  // graphs.pas, which makes 3 replacements on 3 lines and nothing to flag.
  void LayCleanLibrary() {
    WriteFile("needfiles.txt", "kol.pas\r\ngraphs.pas\r\n");
    WriteFile("renfiles.txt", "graphs.pas\r\n");
    WriteFile("kol.pas", "unit kol;\r\nuses graphs;\r\nbegin\r\n  graphs.Draw;\r\nend.\r\n");
    WriteFile("graphs.pas", "unit graphs;\r\nend.\r\n");
  }
  // The input matters where the tool stops to wait for Enter: "\r\n" answers that wait, and ""
  // gives it an input that has already ended.
  ProcessResult RunWith(const std::vector<std::string>& args, const std::string& input = kDefaultInput) {
    RunOptions options;
    options.args = args;
    options.stdin_bytes = input;
    return Run(options);
  }
};

TEST_F(ReportTest, CheckShowsTheChangesMarksTheDamageAndTouchesNothing) {
  LayDamagedLibrary();
  // Taken after the library is laid and before the tool starts, so that the comparison at the end
  // shows the tool's own changes and not those of the test.
  const FolderSnapshot before = Snapshot();
  const ProcessResult result = RunWith({"--check"});
  // One flagged replacement, the one in FObjects, is enough for status 1, although the other three
  // are harmless.
  EXPECT_EQ(result.exit_status, 1);
  // The whole output is compared, so order and counts are fixed too. The marks stand under the
  // inserted prefix in the "+" line: two columns for "+ ", two of indentation and one for the F
  // put ^^^ after five spaces.
  EXPECT_EQ(Printable(result.out),
            Printable(kBanner + CrLf({"kol.pas:3:", "- uses Windows, objects;", "+ uses Windows, kolobjects;",
                                      "kol.pas:6:", "-   FObjects.Free;", "+   Fkolobjects.Free;",
                                      "     ^^^ inside a longer word", "kol.pas:7:", "-   objects.Done;",
                                      "+   kolobjects.Done;", "objects.pas:1:", "- unit objects;",
                                      "+ unit kolobjects;",
                                      "2 files checked, 2 files with changes: 4 lines would change, with 4 "
                                      "replacements, 1 of them inside longer words.",
                                      "1 replacement renames something other than a unit: 1 inside a longer word, "
                                      "0 reached through a \".\", 0 of names that listed files declare.",
                                      "0 files in portedlib that no list names."})));
  // The report belongs on standard output. The one-line warning that a plain run writes to
  // standard error for this library must not appear here.
  EXPECT_EQ(result.err, "");
  // No portedlib, no file changed, no compiler or viewer started.
  EXPECT_TRUE(SameFiles(before, Snapshot()));
  EXPECT_TRUE(StandinCalls("fpc").empty());
  EXPECT_TRUE(StandinCalls("notepad").empty());
}

TEST_F(ReportTest, CheckOfACleanLibraryEndsWithZeroAndNamesFilesLeftInPortedlib) {
  LayCleanLibrary();
  // Of these three files the report names old.pas alone: kol.pas is the copy of a listed file, and
  // kol.ppu is not counted either, although neither list has that name.
  WriteFile("portedlib/kol.pas", "from an earlier run\r\n");
  WriteFile("portedlib/kol.ppu", "");
  WriteFile("portedlib/old.pas", "from an earlier run\r\n");
  const FolderSnapshot before = Snapshot();
  const ProcessResult result = RunWith({"--check"});
  EXPECT_EQ(result.exit_status, 0);
  // The end of the output alone is compared, since the changed lines come first and have their own
  // test. The count of 2 files with changes includes graphs.pas, whose header is renamed.
  const std::string tail = CrLf({"Files in portedlib that no list names (left from earlier runs):",
                                 "  portedlib" + Sep() + "old.pas",
                                 "2 files checked, 2 files with changes: 3 lines would change, with 3 "
                                 "replacements, 0 of them inside longer words.",
                                 "0 replacements rename something other than a unit: 0 inside longer words, 0 "
                                 "reached through a \".\", 0 of names that listed files declare.",
                                 "1 file in portedlib that no list names."});
  // Without this stop, a shorter output would make the subtraction below wrap around, and substr
  // would throw instead of giving a readable failure.
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(Printable(result.out.substr(result.out.size() - tail.size())), Printable(tail));
  // No mark under any line means that nothing was flagged, in agreement with status 0.
  EXPECT_EQ(result.out.find("^"), std::string::npos);
  EXPECT_TRUE(SameFiles(before, Snapshot()));
}

// Missing lists or sources: the run's checks and messages, with its wait
// for Enter; the check could not be made, which its status 2 tells.
TEST_F(ReportTest, CheckMeetsMissingFilesAsARunDoes) {
  // The folder is still empty here, so both lists are missing. With the input already at its end,
  // the wait for Enter has to finish by itself.
  const ProcessResult no_lists = RunWith({"--check"}, "");
  EXPECT_EQ(Printable(no_lists.out), Printable(kBanner + ListsMissingPair()));
  EXPECT_EQ(no_lists.exit_status, 2);
  WriteFile("needfiles.txt", "kol.pas\r\nmissing.pas\r\n");
  WriteFile("renfiles.txt", "");
  WriteFile("kol.pas", "unit kol;\r\n");
  // One snapshot serves both calls below: the plain run too must stop at the missing source before
  // it makes portedlib or any copy.
  const FolderSnapshot before = Snapshot();
  const ProcessResult run = RunWith({}, "\r\n");
  const ProcessResult check = RunWith({"--check"}, "\r\n");
  // The same text but different statuses: a run that cannot start ends with 1, while for a check 1
  // already stands for flagged replacements, so it ends with 2.
  EXPECT_EQ(Printable(check.out), Printable(run.out));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(check.exit_status, 2);
  EXPECT_NE(check.out.find(SourcesMissingPair()), std::string::npos);
  EXPECT_TRUE(SameFiles(before, Snapshot()));
}

// The library of a parameter that a qualified name meets: kolprint.pas
// declares a parameter `parameter`, and its body (line 10) uses
// "RichEdit.Handle". With the parameter named RichEdit, the line becomes
// "kolrichedit.Handle", which names no unit kolprint uses.
std::vector<std::pair<std::string, std::string>> KolPrintLibrary(const std::string& parameter) {
  return {{"needfiles.txt", "kol.pas\r\nrichedit.pas\r\nkolprint.pas\r\n"},
          {"renfiles.txt", "richedit.pas\r\nkolprint.pas\r\n"},
          {"kol.pas", "unit kol;\r\ninterface\r\nuses richedit, kolprint;\r\nimplementation\r\nend.\r\n"},
          {"richedit.pas", "unit richedit;\r\ninterface\r\nimplementation\r\nend.\r\n"},
          {"kolprint.pas", "unit kolprint;\r\ninterface\r\nconst NoPrint = 0;\r\ntype PCtl = class Handle: Integer; end;\r\n"
                           "procedure RE_Print(" + parameter + ": PCtl);\r\nimplementation\r\nprocedure RE_Print(" +
                           parameter + ": PCtl);\r\nbegin\r\n  { the control's own handle }\r\n  " + parameter +
                           ".Handle := NoPrint;\r\nend;\r\nend.\r\n"}};
}

// The flagged line is what breaks the build: the run warns of it, and the
// compiler stops there; with the parameter named otherwise nothing is
// flagged and the same library builds.
TEST_F(ReportTest, TheFlaggedParameterBreaksTheBuild) {
  static const struct {
    const char* parameter;
    bool flagged;
  } cases[] = {{"RichEdit", true}, {"Ctl", false}};
  // Without fpc on the path the check and the warning are still tested; the loop then leaves out
  // the build at its end.
  const bool have_compiler = !FindOnPath("fpc").empty();
  for (const auto& c : cases) {
    // Each round starts from an empty folder. Otherwise portedlib would still hold the copies and
    // compiled units of the round before, and the second build could pick those up.
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    for (const auto& [name, bytes] : KolPrintLibrary(c.parameter)) WriteFile(name, bytes);
    EXPECT_EQ(RunWith({"--check"}).exit_status, c.flagged ? 1 : 0) << c.parameter;
    const ProcessResult run = RunWith({});
    // A flagged replacement does not stop a plain run: it warns, writes the copies and still ends
    // with 0. The build below needs those copies.
    EXPECT_EQ(run.exit_status, 0) << c.parameter;
    const std::string end = CurrentTarget().windows ? "\r\n" : "\n";
    if (!CurrentTarget().windows) {  // under Wine standard error has Wine's lines too
      // The warning names the source, kolprint.pas, and not its copy, kolkolprint.pas. For the
      // parameter Ctl standard error has to stay empty.
      EXPECT_EQ(Printable(run.err),
                Printable(c.flagged ? "vandrel: 1 replacement that renames something other than a unit, the first in "
                                      "kolprint.pas line 10: \"  RichEdit.Handle := NoPrint;\" becomes \"  "
                                      "kolrichedit.Handle := NoPrint;\"; vandrel --check lists them all" + end
                                    : std::string()))
          << c.parameter;
    }
    if (!have_compiler) continue;
    // The native compiler is enough: the library uses no unit of Windows.
    ProcessOptions build;
    // The path is relative, so it depends on the working directory set below. What gets built is
    // the set of copies the run has just left in portedlib, not the sources.
    build.argv = {"fpc", "-Mdelphi", "-Sg", "portedlib/kol.pas"};
    build.cwd = folder();
    // With no input and a time limit, a compiler that waits or hangs cannot hold up the test for
    // good.
    build.input = Input::kNull;
    build.timeout = std::chrono::minutes(2);
    const ProcessResult built = RunProcess(build);
    // This tests both directions: the flagged library must fail to build, and the unflagged one
    // must build.
    EXPECT_EQ(built.exit_status != 0, c.flagged) << c.parameter << "\n" << built.out;
    if (c.flagged) {
      EXPECT_NE(built.out.find("kolkolprint.pas(10,3) Error: Identifier not found \"kolrichedit\""), std::string::npos)
          << built.out;
    }
  }
}

// What --check says of odd libraries, and its exit status: 1 when a
// replacement is flagged, 0 when none is, 2 when a source cannot be read.
TEST_F(ReportTest, CheckFlagsAndCountsWhatARunWouldDo) {
  // To add a case, give a complete set of files with both lists among them, since the folder is
  // emptied before each round.
  static const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    // Changed line ends, left-over files and hits in comments or strings are reported but do not
    // raise the status. The case with Self.Graphs ends with 1 because of the dot, not because of
    // its other two hits.
    int status;
    // Marks are placed by the "+" line, where the text has already grown. In "  Self.kolgraphs.X
    // := 'kolgraphs.Y'" the prefixes start at offsets 7 and 23, so with the two columns of "+ "
    // the marks start at 9 and 25. ^^^ marks a flagged replacement, ~~~ one in a comment or
    // string.
    std::vector<std::string> says;  // lines of standard output, in this order
    // Compared as a whole, so an empty value demands that nothing at all is written to standard
    // error.
    std::string err;                // a line of standard error, when not empty
  } cases[] = {
      {"a parameter reached as a unit",
       KolPrintLibrary("RichEdit"),
       1,
       {"kolprint.pas:10:", "-   RichEdit.Handle := NoPrint;", "+   kolrichedit.Handle := NoPrint;",
        "    ^^^ RichEdit is also a parameter (kolprint.pas line 5)",
        "1 replacement renames something other than a unit: 0 inside longer words, 0 reached through a \".\", 1 of "
        "a name that a listed file declares."},
       ""},
      {"line numbers after CR, LF and CR LF line ends",
       {{"needfiles.txt", "kol.pas\r\n"},
        {"renfiles.txt", "graphs.pas\r\n"},
        {"kol.pas", "unit kol;\ruses graphs;\nbegin\r\n  graphs.A;\r\r  graphs.B;\n\r  graphs.C;"}},
       0,
       {"kol.pas:2:", "kol.pas:4:", "kol.pas:6:", "kol.pas:8:", "1 file gets CR LF line ends."},
       ""},
      {"a hit inside a longer word at the end of a line, and of the file",
       {{"needfiles.txt", "kol.pas\r\n"}, {"renfiles.txt", "graphs.pas\r\n"}, {"kol.pas", "uses graphsX\r\nuses graphsY"}},
       1,
       {"kol.pas:1:", "+ uses kolgraphsX", "       ^^^ inside a longer word", "kol.pas:2:", "+ uses kolgraphsY",
        "       ^^^ inside a longer word",
        "2 replacements rename something other than a unit: 2 inside longer words, 0 reached through a \".\", 0 of "
        "names that listed files declare.",
        "1 file gets CR LF line ends."},
       ""},
      {"reached through a dot; comments and strings only counted",
       {{"needfiles.txt", "kol.pas\r\n"},
        {"renfiles.txt", "graphs.pas\r\n"},
        {"kol.pas", "begin\r\n  Self.Graphs.X := 'Graphs.Y'; { Graphs.Z }\r\nend.\r\n"}},
       1,
       {"kol.pas:2:", "         ^^^             ~~~             ~~~ reached through a \".\", as no unit is; in a comment; "
                      "in a string literal",
        "1 replacement renames something other than a unit: 0 inside longer words, 1 reached through a \".\", 0 of "
        "names that listed files declare.",
        "2 replacements in comments and string literals."},
       ""},
      {"a parameter renamed where the header mode reaches it",
       {{"needfiles.txt", "kolprint.pas\r\n"},
        {"renfiles.txt", "richedit.pas\r\n"},
        {"kolprint.pas", "unit kolprint;\r\ninterface\r\nprocedure RE_Print(RichEdit: Pointer);\r\n"}},
       1,
       {"kolprint.pas:3:", "- procedure RE_Print(RichEdit: Pointer);", "+ procedure RE_Print(kolrichedit: Pointer);",
        "                     ^^^ renames RichEdit, a parameter",
        "1 replacement renames something other than a unit: 0 inside longer words, 0 reached through a \".\", 1 of "
        "a name that a listed file declares."},
       ""},
      {"left-overs of a killed run",
       {{"needfiles.txt", "kol.pas\r\n"},
        {"renfiles.txt", ""},
        {"kol.pas", "unit kol;\r\n"},
        {"portedlib/.vandrel-tmp-99999-0", "half a copy"},
        {"portedlib/old.pas", ""}},
       0,
       {"Left-overs in portedlib of a run killed while it wrote a copy:",
        "  portedlib" + Sep() + ".vandrel-tmp-99999-0",
        "Files in portedlib that no list names (left from earlier runs):", "  portedlib" + Sep() + "old.pas",
        "1 file in portedlib that no list names.", "1 left-over of a killed run in portedlib."},
       ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    for (const auto& [name, bytes] : c.files) WriteFile(name, bytes);
    const FolderSnapshot before = Snapshot();
    const ProcessResult result = RunWith({"--check"});
    EXPECT_EQ(result.exit_status, c.status) << c.what << "\n" << Printable(result.out);
    // Where the search for the next line starts. It moves forward past each line found, so the
    // lines must come in the given order, though others may stand between them.
    std::size_t from = 0;
    for (const std::string& line : c.says) {
      // The line ends on both sides make this a match of a whole line, so that "kol.pas:2:" is not
      // found inside a longer one. The banner comes first, so a wanted line has a line end before
      // it.
      const std::size_t at = result.out.find("\r\n" + line + "\r\n", from);
      EXPECT_NE(at, std::string::npos) << c.what << ": " << line << "\n" << Printable(result.out);
      // This stops on the closing CR LF and not after it, because the next line needs it as its
      // opening one. A 10-character line found at 100 gives 112, where its CR stands. After a miss
      // the position stays, so the lines that follow are still looked for.
      if (at != std::string::npos) from = at + 2 + line.size();
    }
    if (!CurrentTarget().windows) {
      EXPECT_EQ(result.err, c.err) << c.what;
    }
    // Holds for the left-overs as well: the check names the unfinished copy in portedlib but does
    // not delete it.
    EXPECT_TRUE(SameFiles(before, Snapshot())) << c.what;
  }
}

// A listed source or a list that is no plain file cannot be checked: a
// line that says so, status 2, and no failure report.
TEST_F(ReportTest, CheckOfAFileThatIsNoPlainFileEndsWithTwo) {
  // One listed source and one list. Each takes a turn as the pipe while the other is an ordinary
  // empty file, so a single entry is out of order in each round.
  static const char* const pipes[] = {"pipe.pas", "renfiles.txt"};
  for (const char* pipe : pipes) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    WriteFile("needfiles.txt", "kol.pas\r\npipe.pas\r\n");
    WriteFile("kol.pas", "unit kol;\r\n");
    for (const char* name : {"pipe.pas", "renfiles.txt"})
      if (std::string(name) != pipe) WriteFile(name, "");
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does. A tool that simply opened the file would hang instead of ending with status 2.
    ASSERT_EQ(::mkfifo((folder() / pipe).c_str(), 0644), 0);
    // The Enter is for the Windows build, which takes the pipe for a missing file and goes through
    // the message that waits.
    const ProcessResult result = RunWith({"--check"}, "\r\n");
    EXPECT_EQ(result.exit_status, 2) << pipe;
    EXPECT_EQ(result.out.find("Exception"), std::string::npos) << Printable(result.out);
    if (CurrentTarget().windows) {
      // Wine shows a Windows program no entry for a named pipe: it is missing.
      const std::string stop = std::string(pipe) == "renfiles.txt" ? ListsMissingPair() : SourcesMissingPair();
      EXPECT_NE(result.out.find(stop), std::string::npos) << Printable(result.out);
    } else {
      // Just the banner: the file exists, so the message about missing files would be wrong. The
      // reason goes to standard error.
      EXPECT_EQ(Printable(result.out), Printable(kBanner));
      EXPECT_EQ(result.err, "vandrel: " + std::string(pipe) + ": cannot be read as a plain file, so it cannot be checked\n");
    }
  }
}

TEST_F(ReportTest, ArgumentsBesideTheReportsAreUsageErrors) {
  // A complete library lies ready, so that a call that was wrongly accepted would have something
  // to do and would show in the snapshot or in a call of the compiler.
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
    // Not even the banner may appear, as the arguments are refused before any report or run
    // begins.
    EXPECT_EQ(result.out, "") << c.says;
    // rfind with position 0 can match at the very start alone, so this asks that standard error
    // begins with the message; the hint at --help may follow anywhere after it.
    EXPECT_EQ(result.err.rfind(c.says, 0), 0u) << result.err;
    EXPECT_NE(result.err.find("vandrel --help"), std::string::npos) << result.err;
  }
  EXPECT_TRUE(SameFiles(before, Snapshot()));
  EXPECT_TRUE(StandinCalls("fpc").empty());
}

// A run tells the damage on standard error before the compiler starts and
// writes on standard output exactly what it wrote before.
TEST_F(ReportTest, ARunWarnsOfReplacementsInsideWordsOnStandardErrorOnly) {
  // The clean library goes first. The damaged one then replaces the lists and kol.pas in the same
  // folder, and graphs.pas stays behind as a file no list names.
  LayCleanLibrary();
  const ProcessResult clean = RunWith({});
  EXPECT_EQ(clean.err, "");
  LayDamagedLibrary();
  const ProcessResult damaged = RunWith({});
  EXPECT_EQ(damaged.exit_status, 0);
  // The warning uses the line end of the platform, unlike standard output, which has CR LF on
  // both.
  const std::string end = CurrentTarget().windows ? "\r\n" : "\n";
  EXPECT_EQ(Printable(damaged.err),
            Printable("vandrel: 1 replacement inside a longer word, the first in kol.pas line 6: \"  FObjects.Free;\" "
                      "becomes \"  Fkolobjects.Free;\"; vandrel --check lists them all" + end));
  EXPECT_EQ(damaged.out.find("vandrel:"), std::string::npos);
  EXPECT_EQ(damaged.out.rfind(kBanner + StartPair(), 0), 0u) << Printable(damaged.out);
  // The warning does not hold the damage back: the copy contains Fkolobjects just as the rename
  // list produces it.
  EXPECT_EQ(ReadFile("portedlib/kol.pas"),
            "unit kol;\r\ninterface\r\nuses Windows, kolobjects;\r\nimplementation\r\nbegin\r\n"
            "  Fkolobjects.Free;\r\n  kolobjects.Done;\r\nend.\r\n");
  // One call for the clean run and one for the damaged run.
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
    // The unit files are empty, so their names are all the tool can learn from them: the compiler
    // has units called types and objects.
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
  // The order is part of the expectation: kol.pas, then the unit it uses, then its two include
  // files, then the remaining units by name. Names keep the case they have on disk, so it is
  // Graphs.pas. The backup copy and the demo are absent.
  EXPECT_EQ(Printable(ReadFile("needfiles.txt")),
            Printable(CrLf({"kol.pas", "Graphs.pas", "delphidef.inc", "parts.pas", "objects.pas", "types.pas"})));
  // parts.pas ends in .pas but is included and not used as a unit, so it is not renamed.
  // objects.pas stays out despite the clash, since renaming it would turn FObjects into
  // Fkolobjects.
  EXPECT_EQ(Printable(ReadFile("renfiles.txt")), Printable(CrLf({"Graphs.pas", "types.pas"})));
  for (const char* says : {"needfiles.txt: parts.pas (included by kol.pas)\r\n",
                           "left out: kol_backup.pas (its header names the unit KOL",
                           "renamed: Graphs.pas (kol.pas needs it", "renamed: types.pas (the compiler has a unit",
                           "not renamed: objects.pas (the compiler has a unit of that name"})
    EXPECT_NE(result.out.find(says), std::string::npos) << says << "\n" << result.out;
  // The compiler was asked, and nothing it could build was given to it.
  const std::vector<StandinCall> calls = StandinCalls("fpc");
  ASSERT_EQ(calls.size(), 1u);
  // Guards the index below. The first word is not compared; -vt makes the compiler list the paths
  // it uses, which is where the unit folders are read from.
  ASSERT_GE(calls[0].args.size(), 2u);
  EXPECT_EQ(calls[0].args[1], "-vt");
  // The lists it wrote give no damage.
  RunOptions check;
  check.args = {"--check"};
  // Status 0 means no flagged replacement. Had objects.pas been put on the rename list, FObjects
  // would make this 1.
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
  // One existing list blocks both, so no new rename list is left beside an old list of files.
  EXPECT_FALSE(Exists("renfiles.txt"));
  // The options stand in the other order here, which must make no difference.
  const ProcessResult forced = WriteLists({"--force", "--write-lists"});
  EXPECT_EQ(forced.exit_status, 0);
  // The first line shows that the old content was replaced and not added to.
  EXPECT_EQ(ReadFile("needfiles.txt").rfind("kol.pas\r\n", 0), 0u);
}

// The two lists are a pair: when one of them cannot be replaced (read-only,
// or a folder in its place), the run ends with the failure report and
// neither list changes, and nothing of the attempt is left.
TEST_F(WriteListsTest, ListsAreReplacedAsAPairOrNotAtAll) {
  // Both rounds share one folder, so each lays its two lists anew.
  for (const bool folder_in_place : {false, true}) {
    SCOPED_TRACE(folder_in_place ? "renfiles.txt a folder" : "renfiles.txt read-only");
    WriteFile("needfiles.txt", "mine\r\n");
    // remove_all deals with a file, a folder or nothing at that name, whatever is there at the
    // start of the round.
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
    // Nothing is wrong with needfiles.txt itself; the obstacle is renfiles.txt. If the tool
    // replaced the first list before it found that out, the old text would be gone here.
    EXPECT_EQ(ReadFile("needfiles.txt"), "mine\r\n");
    if (!folder_in_place) {
      EXPECT_EQ(ReadFile("renfiles.txt"), "my renames\r\n");
    }
    // Temporary files carry this prefix. rfind from position 0 gives npos when a name does not
    // begin with it, so a half-written list left in the folder fails the test.
    for (const auto& entry : fs::directory_iterator(folder()))
      EXPECT_EQ(entry.path().filename().string().rfind(".vandrel-tmp-", 0), std::string::npos) << entry.path();
    // Gives the owner write permission again, so that no read-only entry is in the way of later
    // clearing.
    fs::permissions(folder() / "renfiles.txt", fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(WriteListsTest, WithoutACompilerSaysSoAndRenamesWhatKolNeeds) {
  // A missing compiler is no failure: the lists are still written and the status is 0, with a note
  // on standard error.
  const ProcessResult result = WriteLists({"--write-lists"}, false);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.err.find("was not found"), std::string::npos) << result.err;
  // types.pas is missing here, because its clash is known from the compiler's units alone.
  // Graphs.pas stays, as the reason for it comes from kol.pas.
  EXPECT_EQ(Printable(ReadFile("renfiles.txt")), Printable(CrLf({"Graphs.pas"})));
}

}  // namespace
}  // namespace vandrel::e2e
