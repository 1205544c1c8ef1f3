#include "lists/make_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "product/fixed_names.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

std::vector<std::string> IncludeFiles(const PascalReferences& references) {
  std::vector<std::string> files;
  for (const PascalReferences::Include& include : references.includes) files.push_back(include.file);
  return files;
}

TEST(ScanReferencesTest, FindsHeaderUsesAndIncludesOutsideCommentsAndStrings) {
  static const struct {
    const char* source;
    bool is_unit;
    const char* unit_name;
    std::vector<std::string> units;
    std::vector<std::string> includes;
  } cases[] = {
      {"unit Graphs;\ninterface\nuses Windows, Tools;\nimplementation\nuses Extra;\nend.", true, "Graphs",
       {"Windows", "Tools", "Extra"}, {}},
      {"{ unit Fake; } // uses Nothing\nunit A;\nuses {B,} C (* , D *), E;", true, "A", {"C", "E"}, {}},
      {"program P;\nuses X in 'sub\\x.pas', Y;\nbegin S := 'uses Z;'; end.", false, "", {"X", "Y"}, {}},
      {"unit A;\n{$I delphidef.inc}\n{$INCLUDE 'parts.pas'}\n{$i+}{$I-}{$I %DATE%}\n(*$I other*)", true, "A", {},
       {"delphidef.inc", "parts.pas", "other"}},
      {"unit A; const X = 1E5; uses B;", true, "A", {"B"}, {}},
      {"library L; uses Dotted.Name;", false, "", {"Dotted.Name"}, {}},
  };
  for (const auto& c : cases) {
    const PascalReferences references = ScanReferences(c.source);
    EXPECT_EQ(references.is_unit, c.is_unit) << c.source;
    EXPECT_EQ(references.unit_name, c.unit_name) << c.source;
    EXPECT_EQ(references.units, c.units) << c.source;
    EXPECT_EQ(IncludeFiles(references), c.includes) << c.source;
  }
}

TEST(ScanReferencesTest, FollowsTheBranchesTheSymbolsChoose) {
  static const struct {
    const char* source;
    std::vector<std::string> units;
  } cases[] = {
      {"uses {$IFDEF INPACKAGE} Mirror, {$ENDIF} A;", {"A"}},
      {"uses {$IFNDEF INPACKAGE} B {$ELSE} Mirror {$ENDIF};", {"B"}},
      {"{$DEFINE USE_X} uses {$IFDEF use_x} X {$ELSE} Y {$ENDIF};", {"X"}},
      {"{$DEFINE U}{$UNDEF U} uses {$IFDEF U} X {$ELSE} Y {$ENDIF};", {"Y"}},
      // The compiler's own symbols.
      {"uses {$IFDEF FPC} F {$ENDIF} {$IFNDEF MSWINDOWS} L {$ENDIF};", {"F"}},
      // Both sides of what depends on the target or cannot be told here.
      {"uses {$IFDEF WIN64} A {$ELSE} B {$ENDIF}, {$IF Defined(Q)} C {$ELSE} D {$IFEND};", {"A", "B", "C", "D"}},
      // Nesting: an inner branch of an unread one stays unread.
      {"uses {$IFDEF NO} {$IFDEF FPC} A {$ENDIF} {$ELSE} B {$ENDIF};", {"B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanReferences(c.source).units, c.units) << c.source;
}

// The lists serve either word size: a test of any symbol of the target,
// in any letter case, follows both branches.
TEST(ScanReferencesTest, FollowsBothBranchesOfEveryTargetSymbol) {
  for (const char* symbol : {"WIN32", "win64", "CPU32", "CPU64", "CPU386", "CPUI386", "CPUX86_64", "cpuamd64", "CPUX64"}) {
    for (const char* test : {"IFDEF", "IFNDEF"}) {
      const std::string source = std::string("uses {$") + test + " " + symbol + "} A {$ELSE} B {$ENDIF};";
      EXPECT_EQ(ScanReferences(source).units, (std::vector<std::string>{"A", "B"})) << source;
    }
  }
  // Any other symbol the library does not define is told.
  EXPECT_EQ(ScanReferences("uses {$IFDEF CPUARM} A {$ELSE} B {$ENDIF};").units, std::vector<std::string>{"B"});
}

// Include files as a hostile tree has them: one that includes itself three
// times, a chain where each includes the next twice, and a loop through
// two files. Each is read once per state of the symbols, and what it found
// serves every later unit that includes it, nested includes and the
// symbols it leaves included.
TEST(ScanReferencesTest, ReadsEachIncludeOncePerStateOfTheSymbols) {
  std::map<std::string, std::string> files = {
      {"self.inc", "{$I self.inc}{$I self.inc}{$I self.inc} uses Own;"},
      {"shared.inc", "{$I inner.inc}"},
      {"inner.inc", "{$DEFINE WITH_T}"},
      {"a.inc", "{$I b.inc} uses FromA;"},
      {"b.inc", "{$I a.inc} uses FromB;"},
  };
  for (int i = 0; i < 20; ++i)
    files["chain" + std::to_string(i) + ".inc"] =
        "{$I chain" + std::to_string(i + 1) + ".inc}{$I chain" + std::to_string(i + 1) + ".inc}";
  files["chain20.inc"] = "uses Deep;";
  std::map<std::string, int> reads;
  const IncludeReader read = [&](const std::string& name) -> std::optional<IncludedSource> {
    const auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    ++reads[name];
    return IncludedSource{found->first, found->second};
  };
  IncludeScans scans;
  std::set<std::string> defines = CompilerDefines();
  const PascalReferences self = ScanReferences("unit A; {$I self.inc}", &defines, read, &scans);
  EXPECT_EQ(self.units, std::vector<std::string>{"Own"});
  EXPECT_LE(reads["self.inc"], 4) << "the file and its three directives, each asked once";

  // The chain is 21 deep, deeper than the scan follows (16): what lies
  // below is not read, but each level is read once, not 2^16 times.
  defines = CompilerDefines();
  ScanReferences("unit C; {$I chain0.inc}", &defines, read, &scans);
  for (int i = 0; i < 16; ++i) EXPECT_LE(reads["chain" + std::to_string(i) + ".inc"], 2) << i;

  // Two units including the same file in the same state: the second gets
  // what the first found, the symbols and the nested include too.
  for (const char* unit : {"unit D; {$I shared.inc} uses {$IFDEF WITH_T} T {$ENDIF};",
                           "unit E; {$I shared.inc} uses {$IFDEF WITH_T} T {$ENDIF};"}) {
    defines = CompilerDefines();
    const PascalReferences references = ScanReferences(unit, &defines, read, &scans);
    EXPECT_EQ(references.units, std::vector<std::string>{"T"}) << unit;
    EXPECT_EQ(IncludeFiles(references), (std::vector<std::string>{"shared.inc", "inner.inc"})) << unit;
    EXPECT_EQ(references.includes.back().by, "shared.inc");
  }
  EXPECT_EQ(reads["inner.inc"], 1) << "the second unit takes what the first found";

  // A loop through two files: a unit that enters it at the other file
  // still finds both.
  for (const char* unit : {"unit F; {$I a.inc}", "unit G; {$I b.inc}"}) {
    defines = CompilerDefines();
    const PascalReferences references = ScanReferences(unit, &defines, read, &scans);
    const std::set<std::string> units(references.units.begin(), references.units.end());
    EXPECT_EQ(units, (std::set<std::string>{"FromA", "FromB"})) << unit;
    const std::vector<std::string> included = IncludeFiles(references);
    EXPECT_EQ(std::set<std::string>(included.begin(), included.end()), (std::set<std::string>{"a.inc", "b.inc"}))
        << unit;
  }
}

TEST(ScanReferencesTest, ReadsIncludedFilesInPlaceAndListsThoseOfUnreadBranches) {
  const IncludeReader read = [](const std::string& name) -> std::optional<IncludedSource> {
    if (name == "defs.inc") return IncludedSource{"Defs.inc", "{$DEFINE WITH_TOOLS}{$I nested.inc}"};
    if (name == "nested.inc") return IncludedSource{"nested.inc", "{$I nested.inc}"};  // a loop
    return std::nullopt;
  };
  std::set<std::string> defines = CompilerDefines();
  const PascalReferences references = ScanReferences(
      "unit A;\n{$I defs.inc}\nuses {$IFDEF WITH_TOOLS} Tools {$ENDIF};\n{$IFDEF NO} {$I unread.inc} {$ENDIF}",
      &defines, read);
  EXPECT_EQ(references.units, std::vector<std::string>{"Tools"});
  ASSERT_GE(references.includes.size(), 3u);
  EXPECT_EQ(references.includes[0].file, "defs.inc");
  EXPECT_EQ(references.includes[0].by, "");
  EXPECT_EQ(references.includes[1].file, "nested.inc");
  EXPECT_EQ(references.includes[1].by, "Defs.inc");
  EXPECT_EQ(references.includes.back().file, "unread.inc");
  EXPECT_FALSE(references.includes.back().read);
  EXPECT_EQ(defines.count("with_tools"), 1u);
}

TEST(UnitFoldersFromOutputTest, TakesTheUnitPathLines) {
  const std::string output =
      "Free Pascal Compiler version 3.2.2\r\nUsing unit path: /usr/lib/fpc/units/rtl/\r\n"
      "Using library path: /usr/lib/\nUsing unit path: C:\\FPC\\units\\rtl-objpas\\\nFatal: Can't open file\n";
  EXPECT_EQ(UnitFoldersFromOutput(output),
            (std::vector<std::string>{"/usr/lib/fpc/units/rtl", "C:\\FPC\\units\\rtl-objpas"}));
  EXPECT_TRUE(UnitFoldersFromOutput("fpc: not a compiler").empty());
}

// A tiny library: kol.pas uses two of its units and includes two files,
// one of them named .pas; a design-time unit that it uses only in the
// package build; a unit whose name falls inside longer words of kol.pas;
// a backup copy of kol.pas; a program; a demo folder.
class MakeListsTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile("KOL.pas",
              "unit KOL;\r\n{$I KOLDEF.INC}\r\ninterface\r\nuses Windows, Graphs, types"
              " {$IFDEF INPACKAGE}, mirror {$ENDIF};\r\n"
              "type TObj = class FObjects: Integer; end;\r\nimplementation\r\n{$I parts.pas}\r\n"
              "begin\r\n  FObjects.Free;\r\nend.\r\n");
    WriteFile("koldef.inc", "{$DEFINE KOLDEF}\r\n");
    WriteFile("parts.pas", "procedure P; begin end;\r\n");
    WriteFile("graphs.pas", "unit graphs;\r\ninterface\r\nuses types;\r\nimplementation\r\nend.\r\n");
    WriteFile("Types.pas", "unit Types;\r\ninterface\r\nimplementation\r\nend.\r\n");
    WriteFile("mirror.pas", "unit mirror;\r\ninterface\r\nimplementation\r\nend.\r\n");
    WriteFile("objects.pas", "unit objects;\r\ninterface\r\nimplementation\r\nend.\r\n");
    WriteFile("extra.pas", "unit Extra;\r\ninterface\r\nimplementation\r\nend.\r\n");
    WriteFile("kol_old.pas", "unit KOL;\r\ninterface\r\nimplementation\r\nend.\r\n");
    WriteFile("prog.pas", "program prog;\r\nbegin\r\nend.\r\n");
    WriteFile("demo/demo.pas", "unit demo;\r\nend.\r\n");
    WriteFile("delphidef.inc", "{$define asm_version}\r\n");
    // The compiler's units: its own types, objects and graph.
    WriteFile("fpcunits/types.ppu", "");
    WriteFile("fpcunits/objects.ppu", "");
    WriteFile("fpcunits/graph.ppu", "");
  }
  std::vector<std::string> UnitFolders() const { return {(folder() / "fpcunits").string()}; }
};

TEST_F(MakeListsTest, ListsWhatKolNeedsAndTheOtherUnitsAndRenamesWhatMustBe) {
  const LibraryLists lists = MakeLists(UnitFolders(), kRenamePrefix);
  ASSERT_TRUE(lists.has_main_unit);
  ASSERT_FALSE(lists.need.empty());
  EXPECT_EQ(lists.need.front(), "KOL.pas");
  const std::set<std::string> need(lists.need.begin(), lists.need.end());
  EXPECT_EQ(need, (std::set<std::string>{"KOL.pas", "koldef.inc", "parts.pas", "graphs.pas", "Types.pas", "mirror.pas",
                                         "objects.pas", "extra.pas", "delphidef.inc"}));
  EXPECT_EQ(need.size(), lists.need.size());
  // graphs and types: kol.pas needs them (types is also the compiler's);
  // objects: the compiler's, but its name is inside FObjects, and kol.pas
  // does not need it; mirror and extra: neither.
  const std::set<std::string> rename(lists.rename.begin(), lists.rename.end());
  EXPECT_EQ(rename, (std::set<std::string>{"graphs.pas", "Types.pas"}));

  std::string report;
  for (const std::string& line : lists.report) report += line + "\n";
  for (const char* says : {"left out: kol_old.pas (its header names the unit KOL", "left out: prog.pas",
                           "not renamed: objects.pas", "inside longer words 2 times", "not renamed: mirror.pas",
                           "renamed: Types.pas", "renamed: graphs.pas"})
    EXPECT_NE(report.find(says), std::string::npos) << says << "\n" << report;
}

TEST_F(MakeListsTest, WithoutTheCompilersFoldersOnlyWhatKolNeedsIsRenamed) {
  const LibraryLists lists = MakeLists({}, kRenamePrefix);
  const std::set<std::string> rename(lists.rename.begin(), lists.rename.end());
  EXPECT_EQ(rename, (std::set<std::string>{"graphs.pas", "Types.pas"}));
}

TEST_F(MakeListsTest, NoKolPasNoLists) {
  std::filesystem::remove(folder() / "KOL.pas");
  EXPECT_FALSE(MakeLists(UnitFolders(), kRenamePrefix).has_main_unit);
}

TEST_F(MakeListsTest, DelphidefIsListedOnlyWhereTheTreeHasIt) {
  std::filesystem::remove(folder() / "delphidef.inc");
  const LibraryLists lists = MakeLists(UnitFolders(), kRenamePrefix);
  EXPECT_EQ(std::count(lists.need.begin(), lists.need.end(), "delphidef.inc"), 0);
}

// How each name finds its file: a unit NAME as NAME.pas, else NAME.pp, in
// any letter case; an include as written, or without an extension as
// NAME.inc, else NAME.pas; a unit of the folder that nothing uses as .pas
// or .pp alike.
TEST_F(MakeListsTest, EveryUnitAndIncludeExtensionIsFound) {
  WriteFile("KOL.pas",
            "unit KOL;\r\n{$I defs}\r\n{$I code}\r\n{$I both}\r\n{$I 'named.ext'}\r\ninterface\r\n"
            "uses PasUnit, PpUnit, Twice;\r\nimplementation\r\nend.\r\n");
  WriteFile("defs.INC", "");
  WriteFile("code.pas", "");
  WriteFile("both.inc", "");
  WriteFile("both.pas", "");
  WriteFile("named.ext", "");
  WriteFile("PASUNIT.PAS", "unit PasUnit;\r\nend.\r\n");
  WriteFile("ppunit.pp", "unit ppunit;\r\nend.\r\n");
  WriteFile("twice.pas", "unit twice;\r\nend.\r\n");
  WriteFile("twice.pp", "unit twice;\r\nend.\r\n");
  WriteFile("lone.pp", "unit lone;\r\nend.\r\n");
  const LibraryLists lists = MakeLists(UnitFolders(), kRenamePrefix);
  std::string report;
  for (const std::string& line : lists.report) report += line + "\n";
  static const char* const kSays[] = {
      "needfiles.txt: defs.INC (included by KOL.pas)\n",     "needfiles.txt: code.pas (included by KOL.pas)\n",
      "needfiles.txt: both.inc (included by KOL.pas)\n",     "needfiles.txt: named.ext (included by KOL.pas)\n",
      "needfiles.txt: PASUNIT.PAS (used by KOL.pas)\n",      "needfiles.txt: ppunit.pp (used by KOL.pas)\n",
      "needfiles.txt: twice.pas (used by KOL.pas)\n",        "needfiles.txt: lone.pp (a unit of the library)\n",
      "needfiles.txt: twice.pp (a unit of the library)\n",
  };
  for (const char* says : kSays) EXPECT_NE(report.find(says), std::string::npos) << says << report;
  EXPECT_EQ(std::count(lists.need.begin(), lists.need.end(), "both.pas"), 0) << "both.inc is the include";
}

// A rename that kol.pas needs and that changes names of the library (a
// type, a symbol of the switches) says which, in its reason and in a
// warning for the run.
TEST_F(MakeListsTest, ANeededRenameNamesTheNamesItChanges) {
  WriteFile("KOL.pas", "unit KOL;\r\ninterface\r\nuses Graphs, RichEdit;\r\nimplementation\r\nend.\r\n");
  WriteFile("richedit.pas",
            "unit RichEdit;\r\ninterface\r\n{$IFNDEF NOT_USE_RICHEDIT}\r\ntype TKOLRichEdit = class end;\r\n"
            "  PKOLRichEdit = ^TKOLRichEdit;\r\n{$ENDIF}\r\nimplementation\r\nend.\r\n");
  // The names changed are those of the prefix given, the run's or another.
  for (const std::string& prefix : {std::string(kRenamePrefix), std::string("zz")}) {
    SCOPED_TRACE(prefix);
    const LibraryLists lists = MakeLists(UnitFolders(), prefix);
    std::string report;
    for (const std::string& line : lists.report) report += line + "\n";
    const std::string names = "3 names: NOT_USE_RICHEDIT becomes NOT_USE_" + prefix +
                              "richedit, TKOLRichEdit becomes TKOL" + prefix + "richedit, PKOLRichEdit becomes PKOL" +
                              prefix + "richedit";
    EXPECT_NE(report.find("renamed: richedit.pas (kol.pas needs it"), std::string::npos) << report;
    EXPECT_NE(report.find("inside longer words 4 times and so changes " + names + ", first in richedit.pas line 3"),
              std::string::npos)
        << report;
    ASSERT_EQ(lists.warnings.size(), 1u) << "graphs.pas changes no name";
    EXPECT_NE(lists.warnings[0].find("renaming richedit.pas, which kol.pas needs, changes " + names + " (4 times"),
              std::string::npos)
        << lists.warnings[0];
  }
}

}  // namespace
}  // namespace vandrel
