#include "lists/make_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "product/fixed_names.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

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
