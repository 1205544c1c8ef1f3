#include "lists/source_references.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lists/preprocessor.h"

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

// An {$UNDEF} in an include takes its symbol back only where the code
// around the include is surely read; the file read where it surely is
// must not serve a later include inside a branch that may not be read.
TEST(ScanReferencesTest, AnIncludeReadWhereSurelyReadDoesNotServeOneThatMayNotBe) {
  const std::map<std::string, std::string> files = {{"undef.inc", "{$UNDEF X}"}};
  const IncludeReader read = [&](const std::string& name) -> std::optional<IncludedSource> {
    const auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    return IncludedSource{found->first, found->second};
  };
  static const struct {
    const char* source;
    std::vector<std::string> units;
  } cases[] = {
      {"unit A; {$DEFINE X} {$I undef.inc} uses {$IFDEF X} T {$ENDIF} U;", {"U"}},
      {"unit B; {$DEFINE X} {$IF Q} {$I undef.inc} {$ENDIF} uses {$IFDEF X} T {$ENDIF} U;", {"T", "U"}},
  };
  for (const bool shared : {false, true}) {
    IncludeScans scans;
    for (const auto& c : cases) {
      IncludeScans alone;
      std::set<std::string> defines = CompilerDefines();
      const PascalReferences references = ScanReferences(c.source, &defines, read, shared ? &scans : &alone);
      EXPECT_EQ(references.units, c.units) << c.source << (shared ? " (after the other)" : "");
    }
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

}  // namespace
}  // namespace vandrel
