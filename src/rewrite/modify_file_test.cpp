#include "rewrite/modify_file.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "platform/file_system.h"
#include "product/output_plan.h"
#include "support/rewrite_lines.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

using Lines = std::vector<std::string>;

// The lines rewritten one at a time, and as the lines of a file: both must
// give the same.
Lines Rewrite(Lines lines, const Lines& rename_list, const std::string& file_name = "unit.pas") {
  const RewriteRules rules("kol", rename_list);
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  testing::RewriteLines(rules, file_name, lines);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(testing::RewriteBytes(rules, file_name, joined), expected) << "as a file";
  return lines;
}

void ModifyOne(const std::string& file_name, bool rename, const Lines& rename_list) {
  ModifyFile(RewriteRules("kol", rename_list), FileJob{file_name, OutputName("kol", file_name, rename)});
}

// The worked example: the mode carries from line to line.
TEST(RewriteTest, HeaderAndBodyModesAcrossAFile) {
  const Lines in = {
      "unit Graphs;",
      "uses Windows, Graphs, Tools;",
      "const MaxSize = 10;",
      "x := Graphs.Count + Tools.Size(y);",
      "uses Tools;",
      "{ end of uses }",
      "Tools.Run; Graphs;",
  };
  const Lines out = {
      "unit kolgraphs;",
      "uses Windows, kolgraphs, koltools;",
      "const MaxSize = 10;",
      "x := kolgraphs.Count + koltools.Size(y);",
      "uses koltools;",
      "{ end of uses }",
      "koltools.Run; Graphs;",
  };
  EXPECT_EQ(Rewrite(in, {"graphs.pas", "tools.pas"}), out);
}

// Single lines, each rewritten from header mode (the start of a file).
TEST(RewriteTest, SingleLineCases) {
  static const struct {
    const char* line;
    Lines rename_list;
    const char* expected;
  } cases[] = {
      // A name inside a longer word is prefixed as well.
      {"uses GraphsEx;", {"graphs.pas"}, "uses kolgraphsEx;"},
      // Every occurrence once.
      {"graphs graphs GRAPHS", {"graphs.pas"}, "kolgraphs kolgraphs kolgraphs"},
      // The inserted text takes the case of the rename entry.
      {"uses Forms;", {"FORMS.PAS"}, "uses kolFORMS;"},
      // No "." in the entry: the whole entry is the header name.
      {"uses graphs;", {"graphs"}, "uses kolgraphs;"},
      // Several dots: the header name stops at the first.
      {"uses a, b;", {"a.b.pas"}, "uses kola, b;"},
      // "var" switches to the body before the search, on the same line.
      {"uses graphs; var g;", {"graphs.pas"}, "uses graphs; var g;"},
      {"var x := graphs.y;", {"graphs.pas"}, "var x := kolgraphs.y;"},
      // Overlapping occurrences: each search starts one byte after the start
      // of the last, so "aa" is found again inside "kolaa" + "a".
      {"aaa", {"aa.pas"}, "kolakolaa"},
      {"uses aaaa", {"aa.pas"}, "uses kolakolaaa"},
      // An empty rename entry changes nothing.
      {"uses graphs;", {""}, "uses graphs;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Rewrite({c.line}, c.rename_list), Lines{c.expected}) << c.line;
}

TEST(RewriteTest, BodyNamesNeedTheDot) {
  // The entry without an extension has no body name: body lines stay.
  EXPECT_EQ(Rewrite({"begin", "graphs.x := graphs;"}, {"graphs"}), (Lines{"begin", "graphs.x := graphs;"}));
  // a.b.pas gives the body name "a.".
  EXPECT_EQ(Rewrite({"begin", "a.x := b.y; ba.z"}, {"a.b.pas"}), (Lines{"begin", "kola.x := b.y; bkola.z"}));
}

TEST(RewriteTest, ModeKeywordsAreSubstrings) {
  // "variant" switches the mode off; "causes" switches it on.
  EXPECT_EQ(Rewrite({"x: variant;", "graphs;"}, {"graphs.pas"}), (Lines{"x: variant;", "graphs;"}));
  EXPECT_EQ(Rewrite({"begin", "because graphs", "graphs"}, {"graphs.pas"}),
            (Lines{"begin", "because graphs", "graphs"}));
  EXPECT_EQ(Rewrite({"begin", "causes graphs"}, {"graphs.pas"}), (Lines{"begin", "causes kolgraphs"}));
  // A comment is rewritten like code and its keywords count.
  EXPECT_EQ(Rewrite({"{ uses graphs here }", "{ the end of uses }", "graphs"}, {"graphs.pas"}),
            (Lines{"{ uses kolgraphs here }", "{ the end of uses }", "graphs"}));
}

// The mode is updated before every entry, on the line as earlier entries left
// it. Here the first entry turns "const.y" into "conskolt.y": "const" is gone,
// so the second entry sees only "uses" and searches the header name "b".
TEST(RewriteTest, ModeSeesEarlierReplacements) {
  EXPECT_EQ(Rewrite({"begin", "uses const.y b"}, {"t.pas", "b.pas"}), (Lines{"begin", "uses conskolt.y kolb"}));
}

TEST(RewriteTest, NameThatThePrefixContainsStopsAt255) {
  // Each replacement of "ol" by "kolol" leaves the same "ol" as the next
  // occurrence, so only the cap of 255 occurrence numbers ends the loop.
  std::string many;
  for (int i = 0; i < 255; ++i) many += "kol";
  EXPECT_EQ(Rewrite({"uses ol;", "uses x, ol"}, {"ol.pas"}), (Lines{"uses " + many + "ol;", "uses x, " + many + "ol"}));
  // The body name "ol." is not found again inside "kolol.": no runaway there.
  EXPECT_EQ(Rewrite({"begin ol.x"}, {"ol.pas"}), Lines{"begin kolol.x"});
}

TEST(RewriteTest, MatchBeyondColumn255) {
  const std::string pad(300, ' ');
  EXPECT_EQ(Rewrite({"begin", pad + "graphs.x"}, {"graphs.pas"}), (Lines{"begin", pad + "kolgraphs.x"}));
}

TEST(RewriteTest, AssemblerSwitch) {
  static const struct {
    const char* file_name;
    const char* line;
    const char* expected;
  } cases[] = {
      {"delphidef.inc", "{$define asm_version}", "{.$define asm_version}"},
      {"DelphiDef.INC", "{$DEFINE ASM_VERSION}", "{.$DEFINE ASM_VERSION}"},
      {"delphidef.inc", "  {$define asm_version} {$define asm_version}", "  {.$define asm_version} {$define asm_version}"},
      // The first brace of the line, even before the directive.
      {"delphidef.inc", "{x} {$define asm_version}", "{.x} {$define asm_version}"},
      {"src\\delphidef.inc", "{$define asm_version}", "{$define asm_version}"},
      {"other.inc", "{$define asm_version}", "{$define asm_version}"},
      {"delphidef.inc", "{$define asm_versions}", "{$define asm_versions}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Rewrite({c.line}, {}, c.file_name), Lines{c.expected}) << c.file_name << ": " << c.line;
}

TEST(RewriteTest, EmptyRenameListLeavesLines) {
  const Lines in = {"unit graphs;", "uses graphs;", std::string("\0\x1a\xff", 3)};
  EXPECT_EQ(Rewrite(in, {}), in);
}

class ModifyFileTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory(folder() / "portedlib");
  }
};

TEST_F(ModifyFileTest, WritesTheRewrittenCopyAndLeavesTheSource) {
  const std::string source = "unit Tools;\nuses Graphs;\nbegin\n  Graphs.Draw;\nend.";
  WriteFile("tools.pas", source);
  ModifyOne("tools.pas", true, {"graphs.pas", "tools.pas"});
  EXPECT_EQ(ReadFile("portedlib/koltools.pas"), "unit koltools;\r\nuses kolgraphs;\r\nbegin\r\n  kolgraphs.Draw;\r\nend.\r\n");
  EXPECT_FALSE(Exists("portedlib/tools.pas"));
  EXPECT_EQ(ReadFile("tools.pas"), source);
}

TEST_F(ModifyFileTest, EmptySourceGivesEmptyCopy) {
  WriteFile("empty.pas", "");
  ModifyOne("empty.pas", false, {});
  EXPECT_TRUE(Exists("portedlib/empty.pas"));
  EXPECT_EQ(ReadFile("portedlib/empty.pas"), "");
}

TEST_F(ModifyFileTest, FolderPartMissingBelowOutputFails) {
  WriteFile("src/a.pas", "unit a;");
  try {
    ModifyOne("src\\a.pas", false, {});
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EFCreateError");
    EXPECT_EQ(failure.message(), "Unable to create file \"" + OutputName("kol", "src\\a.pas", false) + "\"");
  }
}

}  // namespace
}  // namespace vandrel
