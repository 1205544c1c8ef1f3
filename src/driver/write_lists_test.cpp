/*
 * Checks the reference scan, the parsing of the compiler's unit paths and the choice of the two
 * lists. The scan tests hand short Pascal texts straight to ScanReferences; one adds a symbol set
 * and an include reader made of fixed strings. The list tests run MakeLists on a small library
 * that the fixture writes before each test, some after removing a file from it. The expected lists
 * follow from the fixture's sources, so a change there must be carried through to them.
 */
#include "driver/write_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vandrel {
namespace {

// Drops `by` and `read`, so that a table row can give its includes as plain names in order.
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
    // No reader is passed, so an include is listed by name but not opened.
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
  // No symbol set is passed, yet the FPC row expects F, so the scan must then start from the
  // compiler's own symbols. In the fourth row U is defined and undefined again before the uses
  // clause, which leaves Y.
  for (const auto& c : cases) EXPECT_EQ(ScanReferences(c.source).units, c.units) << c.source;
}

TEST(ScanReferencesTest, ReadsIncludedFilesInPlaceAndListsThoseOfUnreadBranches) {
  const IncludeReader read = [](const std::string& name) -> std::optional<IncludedSource> {
    // The name given back differs in case from the one asked for, so the checks on `file` and `by`
    // can tell the directive's spelling from the folder's.
    if (name == "defs.inc") return IncludedSource{"Defs.inc", "{$DEFINE WITH_TOOLS}{$I nested.inc}"};
    if (name == "nested.inc") return IncludedSource{"nested.inc", "{$I nested.inc}"};  // a loop
    return std::nullopt;
  };
  std::set<std::string> defines = CompilerDefines();
  const PascalReferences references = ScanReferences(
      "unit A;\n{$I defs.inc}\nuses {$IFDEF WITH_TOOLS} Tools {$ENDIF};\n{$IFDEF NO} {$I unread.inc} {$ENDIF}",
      &defines, read);
  // Tools can turn up only if the define inside defs.inc takes effect before the uses clause is
  // read.
  EXPECT_EQ(references.units, std::vector<std::string>{"Tools"});
  // Guards the indexing below. It is only a lower bound, which leaves open how often the looping
  // nested.inc is listed.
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
  // Both folders lose their last separator, slash or backslash, whether the line ends in CR LF or
  // in LF alone.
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
    // Some names in the source differ in case from the files (KOLDEF.INC for koldef.inc, types for
    // Types.pas), so the lists come out right only if matching ignores case and gives the folder's
    // spelling.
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
    // Its header names the file itself, but it lies in a subfolder, so it must not be listed.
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
  const LibraryLists lists = MakeLists(UnitFolders());
  ASSERT_TRUE(lists.has_main_unit);
  ASSERT_FALSE(lists.need.empty());
  EXPECT_EQ(lists.need.front(), "KOL.pas");
  // Past kol.pas the order is left open, so the names are compared as a set.
  const std::set<std::string> need(lists.need.begin(), lists.need.end());
  EXPECT_EQ(need, (std::set<std::string>{"KOL.pas", "koldef.inc", "parts.pas", "graphs.pas", "Types.pas", "mirror.pas",
                                         "objects.pas", "extra.pas", "delphidef.inc"}));
  // A set hides repeats; equal sizes show that Types.pas, needed by both KOL.pas and graphs.pas,
  // is listed once.
  EXPECT_EQ(need.size(), lists.need.size());
  // graphs and types: kol.pas needs them (types is also the compiler's);
  // objects: the compiler's, but its name is inside FObjects, and kol.pas
  // does not need it; mirror and extra: neither.
  const std::set<std::string> rename(lists.rename.begin(), lists.rename.end());
  EXPECT_EQ(rename, (std::set<std::string>{"graphs.pas", "Types.pas"}));

  std::string report;
  for (const std::string& line : lists.report) report += line + "\n";
  // The 2 counts FObjects in KOL.pas, once where it is declared and once in FObjects.Free.
  for (const char* says : {"left out: kol_old.pas (its header names the unit KOL", "left out: prog.pas",
                           "not renamed: objects.pas", "inside longer words 2 times", "not renamed: mirror.pas",
                           "renamed: Types.pas", "renamed: graphs.pas"})
    EXPECT_NE(report.find(says), std::string::npos) << says << "\n" << report;
}

// With no folder given, no unit can clash with the compiler's; Types.pas still gets the prefix
// because kol.pas needs it.
TEST_F(MakeListsTest, WithoutTheCompilersFoldersOnlyWhatKolNeedsIsRenamed) {
  const LibraryLists lists = MakeLists({});
  const std::set<std::string> rename(lists.rename.begin(), lists.rename.end());
  EXPECT_EQ(rename, (std::set<std::string>{"graphs.pas", "Types.pas"}));
}

// kol_old.pas stays and its header says "unit KOL", yet it must not stand in for the removed file.
TEST_F(MakeListsTest, NoKolPasNoLists) {
  std::filesystem::remove(folder() / "KOL.pas");
  EXPECT_FALSE(MakeLists(UnitFolders()).has_main_unit);
}

// No source of the fixture includes delphidef.inc, so only its presence in the folder puts it on
// the list.
TEST_F(MakeListsTest, DelphidefIsListedOnlyWhereTheTreeHasIt) {
  std::filesystem::remove(folder() / "delphidef.inc");
  const LibraryLists lists = MakeLists(UnitFolders());
  EXPECT_EQ(std::count(lists.need.begin(), lists.need.end(), "delphidef.inc"), 0);
}

}  // namespace
}  // namespace vandrel
