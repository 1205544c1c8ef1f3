// End-to-end tests of the tool's core: the checks on the input files, the
// rewriting of a small library into portedlib, and the failure report.
//
// Runs that get past the rewriting go on with the finishing stages, which
// append their own output and files; these tests check the output up to the
// end of the rewriting messages and the files the rewriting is responsible
// for, and only the names the finishing stages may add besides.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"

namespace vandrel::e2e {
namespace {

namespace fs = std::filesystem;

// Files that the finishing stages write into the current folder: the records
// of the stand-ins for the compiler and the viewer, and the notes.
const std::set<std::string> kFinishingFiles = {"fpc.calls", "notepad.calls", "vandrelinfo.txt"};

// A folder's content: "name" -> bytes, "name/" -> a folder.
using Files = std::map<std::string, std::string>;

class CoreTest : public E2eTest {
 protected:
  void Lay(const Files& files) {
    for (const auto& [name, bytes] : files) {
      if (name.back() == '/') MakeFolder(name.substr(0, name.size() - 1));
      else WriteFile(name, bytes);
    }
  }

  // Every entry that was there before the run, apart from the output folder,
  // is still there with the same bytes; besides the output folder only the
  // finishing stages' files may have been added.
  void ExpectInputsKept(const FolderSnapshot& before, const FolderSnapshot& after) {
    auto outside_output = [](const std::string& name) { return name.rfind("portedlib/", 0) != 0; };
    for (const auto& [name, bytes] : before) {
      if (!outside_output(name) || kFinishingFiles.count(name) != 0) continue;
      auto found = after.find(name);
      if (found == after.end()) ADD_FAILURE() << "removed: " << name;
      else EXPECT_EQ(Printable(found->second), Printable(bytes)) << "changed: " << name;
    }
    for (const auto& [name, bytes] : after)
      if (outside_output(name) && before.count(name) == 0 && kFinishingFiles.count(name) == 0)
        ADD_FAILURE() << "written outside portedlib: " << name;
  }

  // The expected output folder from names relative to it.
  static FolderSnapshot Output(const Files& files) {
    FolderSnapshot snapshot;
    for (const auto& [name, bytes] : files) snapshot["portedlib/" + CopyName(name)] = bytes;
    return snapshot;
  }
};

::testing::AssertionResult HasPrefix(const std::string& text, const std::string& prefix) {
  if (text.compare(0, prefix.size(), prefix) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the output\n" << Printable(text) << "\ndoes not start with\n"
                                       << Printable(prefix);
}

// ---------------------------------------------------------------------------
// Runs that stop after a message pair: the whole output is known, nothing is
// written, and the status is 0. Each runs once with input to wait for and
// once at end of input, where the wait must end at once.

enum class Pair { kListsMissing, kSourcesMissing };

struct StopCase {
  const char* name;
  Files files;
  Pair pair;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public CoreTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, WritesPairAndLeavesFolderAlone) {
  const StopCase& c = GetParam();
  Lay(c.files);
  const std::string expected = kBanner + (c.pair == Pair::kListsMissing ? ListsMissingPair() : SourcesMissingPair());
  const FolderSnapshot before = Snapshot();
  for (Input input : {Input::kBytes, Input::kNull}) {
    SCOPED_TRACE(input == Input::kBytes ? "answered input" : "no input");
    RunOptions options;
    options.input = input;
    ProcessResult result = Run(options);
    EXPECT_EQ(Printable(result.out), Printable(expected));
    EXPECT_EQ(result.exit_status, 1) << "a stop is no success";
    EXPECT_TRUE(SameFiles(before, Snapshot()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Core, StopTest,
    ::testing::Values(
        StopCase{"no_list_files", {{"a.pas", "unit a;\r\n"}}, Pair::kListsMissing},
        StopCase{"renfiles_missing", {{"needfiles.txt", "a.pas\r\n"}, {"a.pas", "unit a;\r\n"}}, Pair::kListsMissing},
        StopCase{"needfiles_missing", {{"renfiles.txt", "a.pas\r\n"}, {"a.pas", "unit a;\r\n"}}, Pair::kListsMissing},
        StopCase{"needfiles_is_a_folder", {{"needfiles.txt/", ""}, {"renfiles.txt", ""}}, Pair::kListsMissing},
        StopCase{"renfiles_is_a_folder", {{"needfiles.txt", ""}, {"renfiles.txt/", ""}}, Pair::kListsMissing},
        StopCase{"source_missing",
                 {{"needfiles.txt", "a.pas\r\nb.pas\r\n"}, {"renfiles.txt", ""}, {"a.pas", "unit a;\r\n"}},
                 Pair::kSourcesMissing},
        StopCase{"empty_line_in_needfiles",
                 {{"needfiles.txt", "a.pas\r\n\r\nb.pas\r\n"},
                  {"renfiles.txt", ""},
                  {"a.pas", "unit a;\r\n"},
                  {"b.pas", "unit b;\r\n"}},
                 Pair::kSourcesMissing},
        // LF then CR is two line ends with an empty entry between them.
        StopCase{"lf_cr_makes_an_empty_entry",
                 {{"needfiles.txt", "a.pas\n\rb.pas"}, {"renfiles.txt", ""}, {"a.pas", "x\r\n"}, {"b.pas", "y\r\n"}},
                 Pair::kSourcesMissing},
        StopCase{"entry_names_a_folder", {{"needfiles.txt", "sub\r\n"}, {"renfiles.txt", ""}, {"sub/", ""}},
                 Pair::kSourcesMissing},
        // (A leading blank: Windows itself drops trailing blanks from names.)
        StopCase{"entry_is_not_trimmed",
                 {{"needfiles.txt", " a.pas\r\n"}, {"renfiles.txt", ""}, {"a.pas", "unit a;\r\n"}},
                 Pair::kSourcesMissing},
        // The existence check comes before the check on the entry's place.
        StopCase{"missing_entry_outside",
                 {{"needfiles.txt", "..\\missing.pas\r\n"}, {"renfiles.txt", ""}},
                 Pair::kSourcesMissing}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Entries whose copy would land outside portedlib, and whose clean-up would
// delete there, are refused before anything is written, even when the file
// exists and earlier entries are fine.
TEST_F(CoreTest, EntriesLeavingTheOutputFolderAreRefused) {
  const Target& target = CurrentTarget();
  WriteFile("a.pas", "unit a;\r\n");
  WriteFile("renfiles.txt", "a.pas\r\n");
  MakeFolder("sub");
  MakeFolder("a");
  {
    std::ofstream above(outside() / "x.pas", std::ios::binary);
    above << "unit x;\r\n";
  }
  const std::string absolute = (folder() / "a.pas").string();
  std::string drive_absolute, drive_relative;
  if (target.windows) {
    // Wine shows the whole Linux tree as drive Z:, and the run folder is the
    // current folder of that drive.
    drive_absolute = "Z:" + absolute;
    for (char& c : drive_absolute)
      if (c == '/') c = '\\';
    drive_relative = "Z:a.pas";
  } else {
    // Here a drive is just a folder or a file name with a colon.
    WriteFile("C:/x.pas", "unit x;\r\n");
    WriteFile("C:x.pas", "unit x;\r\n");
    drive_absolute = "C:\\x.pas";
    drive_relative = "C:x.pas";
  }
  struct Refusal {
    std::string need_list;
    std::string entry;
  };
  const std::vector<Refusal> refusals = {
      {"..\\x.pas\r\n", "..\\x.pas"},
      {"../x.pas\r\n", "../x.pas"},
      {"a/../../x.pas\r\n", "a/../../x.pas"},
      {"sub\\..\\a.pas\r\n", "sub\\..\\a.pas"},
      {absolute + "\r\n", absolute},
      {drive_absolute + "\r\n", drive_absolute},
      {drive_relative + "\r\n", drive_relative},
      {"a.pas\r\n..\\x.pas\r\n", "..\\x.pas"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE("needfiles.txt: " + Printable(refusal.need_list));
    WriteFile("needfiles.txt", refusal.need_list);
    const FolderSnapshot before = Snapshot();
    const FolderSnapshot before_above = SnapshotFolder(outside(), {"run", "bin"});
    ProcessResult result = Run();
    EXPECT_EQ(Printable(result.out), Printable(kBanner + OutsideOutputPair(refusal.entry)));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(SameFiles(before, Snapshot()));
    EXPECT_TRUE(SameFiles(before_above, SnapshotFolder(outside(), {"run", "bin"})));
  }
}

// Standard error names each entry of needfiles.txt that is no file, with
// its line, between the English line and the Russian one; standard output
// is the pair as ever.
TEST_F(CoreTest, EntriesThatNameNoFileAreNamedOnStandardError) {
  WriteFile("needfiles.txt", CrLf({"kol.pas", "missing.pas", "sub", "", "Kol.pas", "missing.pas"}));
  WriteFile("renfiles.txt", "");
  WriteFile("kol.pas", "unit kol;\r\n");
  MakeFolder("sub");
  ProcessResult result = Run();
  EXPECT_EQ(Printable(result.out), Printable(kBanner + SourcesMissingPair()));
  EXPECT_EQ(result.exit_status, 1);
  // Kol.pas is found ignoring letter case, on POSIX too.
  EXPECT_TRUE(ErrIs(result.err, NotAFileLine(2, "missing", "missing.pas") +
                                    NotAFileLine(3, "a folder, not a file", "sub") + NotAFileLine(4, "missing", "") +
                                    NotAFileLine(6, "missing", "missing.pas")));
  EXPECT_FALSE(Exists("portedlib"));
}

// When the output folder cannot be made, standard error tells the system's
// reason before the report of the copy that cannot be created.
TEST_F(CoreTest, OutputFolderThatCannotBeMadeTellsWhy) {
  WriteFile("needfiles.txt", "kol.pas\r\n");
  WriteFile("renfiles.txt", "");
  WriteFile("kol.pas", "unit kol;\r\n");
  WriteFile("portedlib", "a file in the folder's place\r\n");
  ProcessResult result = Run();
  EXPECT_EQ(result.exit_status, 217);
  EXPECT_NE(result.out.find("EFCreateError : Unable to create file"), std::string::npos) << Printable(result.out);
  const std::string head = "vandrel: cannot make the folder portedlib: ";
  const std::size_t at = result.err.rfind(head);
  ASSERT_NE(at, std::string::npos) << Printable(result.err);
  const std::string rest = result.err.substr(at + head.size());
  const std::string end = NativeLine("");
  ASSERT_GT(rest.size(), end.size()) << "no reason: " << Printable(result.err);
  EXPECT_EQ(rest.find_first_of("\r\n"), rest.size() - end.size()) << "one line: " << Printable(rest);
  EXPECT_EQ(rest.substr(rest.size() - end.size()), end);
}

// ---------------------------------------------------------------------------
// Lists without entries: the start pair, nothing rewritten, no output folder.

TEST_F(CoreTest, EmptyListsRewriteNothing) {
  for (const char* rename_list : {"", "a.pas\r\n"}) {
    SCOPED_TRACE(std::string("renfiles.txt: ") + rename_list);
    WriteFile("needfiles.txt", "");
    WriteFile("renfiles.txt", rename_list);
    WriteFile("a.pas", "unit a;\r\n");
    const FolderSnapshot before = Snapshot();
    ProcessResult result = Run();
    EXPECT_TRUE(HasPrefix(result.out, kBanner + StartPair()));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(Exists("portedlib"));
    ExpectInputsKept(before, Snapshot());
  }
}

// ---------------------------------------------------------------------------
// Rewriting: each case is a small library; after the run the output folder
// must hold exactly the expected files, byte for byte.

struct RewriteCase {
  const char* name;
  Files library;   // the run folder before the run, list files included
  Files expected;  // the output folder after the run, names relative to it
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class RewriteTest : public CoreTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteTest, WritesOutputFolderByteForByte) {
  const RewriteCase& c = GetParam();
  Lay(c.library);
  const FolderSnapshot before = Snapshot();
  ProcessResult result = Run();
  EXPECT_TRUE(HasPrefix(result.out, kBanner + StartPair()));
  EXPECT_EQ(result.exit_status, 0) << Printable(result.out);
  const FolderSnapshot after = Snapshot();
  EXPECT_TRUE(SameFiles(Output(c.expected), SnapshotBelow("portedlib")));
  ExpectInputsKept(before, after);
}

INSTANTIATE_TEST_SUITE_P(
    Core, RewriteTest,
    ::testing::Values(
        // The rename list graphs.pas, tools.pas: two renamed units and a
        // program that uses them.
        RewriteCase{"worked_examples",
                    {{"needfiles.txt", "graphs.pas\r\ntools.pas\r\nmain.pas\r\n"},
                     {"renfiles.txt", "graphs.pas\r\ntools.pas\r\n"},
                     {"graphs.pas", CrLf({"unit Graphs;", "uses Windows, Graphs, Tools;", "const MaxSize = 10;",
                                          "x := Graphs.Count + Tools.Size(y);", "uses Tools;", "{ end of uses }",
                                          "Graphs := Tools;"})},
                     {"tools.pas",
                      CrLf({"unit Tools;", "interface", "uses Graphs;", "function Size(G: Graphs.TGraph): Integer;",
                            "implementation", "function Size(G: Graphs.TGraph): Integer;", "begin",
                            "  Result := Graphs.Count(G);", "end;", "end."})},
                     {"main.pas", CrLf({"program Main;", "uses Graphs, Tools;", "var", "  G: Graphs.TGraph;", "begin",
                                        "  WriteLn(Tools.Size(G), Graphs.Count(G));", "end."})}},
                    {{"kolgraphs.pas", CrLf({"unit kolgraphs;", "uses Windows, kolgraphs, koltools;",
                                             "const MaxSize = 10;", "x := kolgraphs.Count + koltools.Size(y);",
                                             "uses koltools;", "{ end of uses }", "Graphs := Tools;"})},
                     {"koltools.pas", CrLf({"unit koltools;", "interface", "uses kolgraphs;",
                                            "function Size(G: kolgraphs.TGraph): Integer;", "implementation",
                                            "function Size(G: kolgraphs.TGraph): Integer;", "begin",
                                            "  Result := kolgraphs.Count(G);", "end;", "end."})},
                     {"main.pas", CrLf({"program Main;", "uses kolgraphs, koltools;", "var", "  G: kolgraphs.TGraph;",
                                        "begin", "  WriteLn(koltools.Size(G), kolgraphs.Count(G));", "end."})}}},
        // The rename decision ignores letter case; the file is saved as the
        // prefix and its listed name, and the inserted text is spelt as the
        // rename entry is.
        RewriteCase{"rename_entry_in_other_case",
                    {{"needfiles.txt", "graphs.pas\r\nuser.pas\r\n"},
                     {"renfiles.txt", "Graphs.PAS\r\n"},
                     {"graphs.pas", CrLf({"unit graphs;", "var", "  Count: Integer;", "x := GRAPHS.Count;"})},
                     {"user.pas", CrLf({"uses GRAPHS;", "begin", "  graphs.Count := 1;", "end."})}},
                    {{kPrefix + "graphs.pas", CrLf({"unit " + kPrefix + "Graphs;", "var", "  Count: Integer;",
                                                    "x := " + kPrefix + "Graphs.Count;"})},
                     {"user.pas",
                      CrLf({"uses " + kPrefix + "Graphs;", "begin", "  " + kPrefix + "Graphs.Count := 1;", "end."})}}},
        // Header lines take bare names, body lines qualified ones; the mode
        // words are plain substrings, and the body words win on one line.
        // "tools" has no extension, so it has no qualified form.
        RewriteCase{
            "header_and_body_modes",
            {{"needfiles.txt", "shapes.pas\r\n"},
             {"renfiles.txt", "graphs.pas\r\ntools\r\n"},
             {"shapes.pas",
              CrLf({"unit Shapes;", "uses Graphs, Tools;", "type TGraphsEx = Graphs.TBase;", "{ the variant part }",
                    "Graphs := Tools.Size;", "x := Graphs.A + Graphs.B + Graphs.C;", "{ causes }",
                    "Graphs := Tools.Size;", "uses Graphs; var X: Graphs.T;", "  y := GraphsEx.Count;"})}},
            {{"shapes.pas", CrLf({"unit Shapes;", "uses " + kPrefix + "graphs, " + kPrefix + "tools;",
                                  "type T" + kPrefix + "graphsEx = " + kPrefix + "graphs.TBase;",
                                  "{ the variant part }", "Graphs := Tools.Size;",
                                  "x := " + kPrefix + "graphs.A + " + kPrefix + "graphs.B + " + kPrefix + "graphs.C;",
                                  "{ causes }", kPrefix + "graphs := " + kPrefix + "tools.Size;",
                                  "uses Graphs; var X: " + kPrefix + "graphs.T;", "  y := GraphsEx.Count;"})}}},
        RewriteCase{"match_beyond_column_255",
                    {{"needfiles.txt", "long.pas\r\n"},
                     {"renfiles.txt", "graphs.pas\r\n"},
                     {"long.pas", "begin\r\n" + std::string(300, ' ') + "Graphs.Draw;\r\n"}},
                    {{"long.pas", "begin\r\n" + std::string(300, ' ') + kPrefix + "graphs.Draw;\r\n"}}},
        // Only the file listed as delphidef.inc, in any letter case, and only
        // the first "{" of a line with the switch; "src\delphidef.inc" is
        // another file.
        RewriteCase{
            "assembler_switch",
            {{"needfiles.txt", "delphidef.inc\r\nsrc\\delphidef.inc\r\nother.inc\r\n"},
             {"renfiles.txt", ""},
             {"portedlib/src/", ""},
             {"delphidef.inc",
              CrLf({"{$define asm_version}", "  {$DEFINE ASM_VERSION}", "{$define asm_version} {$define asm_version}",
                    "{ off } {$define asm_version}", "{$define asm_versions}", "{$ifdef asm_version}"})},
             {"src/delphidef.inc", CrLf({"{$define asm_version}"})},
             {"other.inc", CrLf({"{$define asm_version}"})}},
            {{"delphidef.inc", CrLf({"{.$define asm_version}", "  {.$DEFINE ASM_VERSION}",
                                     "{.$define asm_version} {$define asm_version}", "{. off } {$define asm_version}",
                                     "{$define asm_versions}", "{$ifdef asm_version}"})},
             {"src/", ""},
             {"src/delphidef.inc", CrLf({"{$define asm_version}"})},
             {"other.inc", CrLf({"{$define asm_version}"})}}},
        RewriteCase{"assembler_switch_file_in_capitals",
                    {{"needfiles.txt", "DelphiDef.INC\r\n"},
                     {"renfiles.txt", ""},
                     {"DelphiDef.INC", CrLf({"{$define asm_version}"})}},
                    {{"DelphiDef.INC", CrLf({"{.$define asm_version}"})}}},
        // A unit listed for renaming only: the references change, but no
        // file of its own is written (and it need not exist).
        RewriteCase{
            "entry_only_in_renfiles",
            {{"needfiles.txt", "main.pas\r\n"},
             {"renfiles.txt", "graphs.pas\r\n"},
             {"main.pas", CrLf({"uses Graphs;", "begin", "  Graphs.Draw;", "end."})}},
            {{"main.pas", CrLf({"uses " + kPrefix + "graphs;", "begin", "  " + kPrefix + "graphs.Draw;", "end."})}}},
        RewriteCase{
            "entry_listed_twice",
            {{"needfiles.txt", "a.pas\r\na.pas\r\n"},
             {"renfiles.txt", "a.pas\r\n"},
             {"a.pas", CrLf({"unit A;", "begin", "  A.Run;", "end."})}},
            {{kPrefix + "a.pas", CrLf({"unit " + kPrefix + "a;", "begin", "  " + kPrefix + "a.Run;", "end."})}}},
        // Every line end becomes CR LF; a last line without an end gets one;
        // the bytes 0 and 26 are ordinary; an empty file stays empty. The
        // lists themselves may use any line ends too.
        RewriteCase{"line_ends",
                    {{"needfiles.txt", "lf.pas\ncr.pas\rmixed.pas\r\nempty.pas\nblank.pas\r\nbytes.pas"},
                     {"renfiles.txt", "cr.pas\n"},
                     {"lf.pas", "a\nb\n"},
                     {"cr.pas", "unit cr;\rend."},
                     {"mixed.pas", "a\n\rb\r\rc\r\n\r\nd"},
                     {"empty.pas", ""},
                     {"blank.pas", "\n\n"},
                     {"bytes.pas", std::string("x\0y\x1Az\n", 6)}},
                    {{"lf.pas", "a\r\nb\r\n"},
                     {kPrefix + "cr.pas", "unit " + kPrefix + "cr;\r\nend.\r\n"},
                     {"mixed.pas", "a\r\n\r\nb\r\n\r\nc\r\n\r\nd\r\n"},
                     {"empty.pas", ""},
                     {"blank.pas", "\r\n\r\n"},
                     {"bytes.pas", std::string("x\0y\x1Az\r\n", 7)}}},
        // An output file of an earlier run is replaced whole; other files in
        // the output folder stay.
        RewriteCase{"earlier_output_replaced",
                    {{"needfiles.txt", "a.pas\r\n"},
                     {"renfiles.txt", ""},
                     {"a.pas", "new\n"},
                     {"portedlib/a.pas", "an older and longer copy\r\nof the file\r\n"},
                     {"portedlib/notes.txt", "kept\r\n"}},
                    {{"a.pas", "new\r\n"}, {"notes.txt", "kept\r\n"}}}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A failed save ends the run with the failure report and status 217; what
// was written before stays, and nothing after it runs.

std::string RegexEscape(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Checks `tail` against the report's form, with `kind` and `message`.
void ExpectFailureReport(const std::string& tail, const std::string& kind, const std::string& message) {
  const std::regex form("An unhandled exception occurred at \\$([0-9A-F]{8}) :\r\n" + RegexEscape(kind) + " : " +
                        RegexEscape(message) + "\r\n((  \\$[0-9A-F]{8}\r\n){1,17})\r\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(tail, match, form)) << Printable(tail);
  // The first address line is the failing place named in the first line.
  EXPECT_EQ(match[2].str().substr(3, 8), match[1].str());
}

struct FailureCase {
  const char* name;
  Files library;
  std::string entry_that_fails;  // the listed entry whose copy cannot be created
  Files output_before_failure;   // below portedlib, when it is a folder
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedSaveTest : public CoreTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedSaveTest, EndsWithFailureReport) {
  const FailureCase& c = GetParam();
  Lay(c.library);
  const FolderSnapshot before = Snapshot();
  ProcessResult result = Run();
  EXPECT_EQ(result.exit_status, 217) << Printable(result.out);
  const std::string head = kBanner + StartPair();
  ASSERT_TRUE(HasPrefix(result.out, head));
  // The path as the tool forms it: the folder, the system's separator, then
  // the entry as listed.
  ExpectFailureReport(result.out.substr(head.size()), "EFCreateError",
                      std::string("Unable to create file \"portedlib") + TargetSeparator() + c.entry_that_fails +
                          "\"");
  FolderSnapshot after = Snapshot();
  if (after.count("portedlib/") != 0) {
    EXPECT_TRUE(SameFiles(Output(c.output_before_failure), SnapshotBelow("portedlib")));
  }
  // The run ended at once: no compiler, no notes.
  for (const std::string& name : kFinishingFiles) EXPECT_FALSE(Exists(name)) << name;
  ExpectInputsKept(before, after);
}

INSTANTIATE_TEST_SUITE_P(
    Core, FailedSaveTest,
    ::testing::Values(
        // A plain file where the output folder belongs: it cannot be made,
        // and the first save fails. The file itself stays as it was.
        FailureCase{"output_folder_is_a_file",
                    {{"needfiles.txt", "a.pas\r\n"},
                     {"renfiles.txt", ""},
                     {"a.pas", "unit a;\r\n"},
                     {"portedlib", "not a folder\r\n"}},
                    "a.pas",
                    {}},
        // Only the output folder itself is ever made, not the folders of an
        // entry's path below it; the copy written before stays.
        FailureCase{"entry_folder_missing_below_output",
                    {{"needfiles.txt", "a.pas\r\nsub/b.pas\r\n"},
                     {"renfiles.txt", ""},
                     {"a.pas", "unit a;\n"},
                     {"sub/b.pas", "unit b;\r\n"}},
                    "sub/b.pas",
                    {{"a.pas", "unit a;\r\n"}}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vandrel::e2e
