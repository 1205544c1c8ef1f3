// The conditional branches and the symbols, as the reading of a source's
// references follows them.
#include "lists/preprocessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lists/source_references.h"

namespace vandrel {
namespace {

TEST(PreprocessorTest, FollowsTheBranchesTheSymbolsChoose) {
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
      // A symbol is defined only where the code is read, and taken back
      // only where it is surely read.
      {"{$IFDEF NO}{$DEFINE U}{$ENDIF} uses {$IFDEF U} X {$ELSE} Y {$ENDIF};", {"Y"}},
      {"{$DEFINE U}{$IF Defined(Q)}{$UNDEF U}{$IFEND} uses {$IFDEF U} X {$ELSE} Y {$ENDIF};", {"X"}},
      // What an {$ELSEIF} opens cannot be told here: it is read, and so is
      // its {$ELSE}.
      {"uses {$IFDEF NO} A {$ELSEIF Defined(Q)} B {$ELSE} C {$ENDIF};", {"B", "C"}},
      // An {$ENDIF} with no conditional open closes nothing.
      {"{$ENDIF} uses {$IFDEF NO} A {$ENDIF} B;", {"B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanReferences(c.source).units, c.units) << c.source;
}

// The lists serve either word size: a test of any symbol of the target,
// in any letter case, follows both branches.
TEST(PreprocessorTest, FollowsBothBranchesOfEveryTargetSymbol) {
  for (const char* symbol : {"WIN32", "win64", "CPU32", "CPU64", "CPU386", "CPUI386", "CPUX86_64", "cpuamd64", "CPUX64"}) {
    for (const char* test : {"IFDEF", "IFNDEF"}) {
      const std::string source = std::string("uses {$") + test + " " + symbol + "} A {$ELSE} B {$ENDIF};";
      EXPECT_EQ(ScanReferences(source).units, (std::vector<std::string>{"A", "B"})) << source;
    }
  }
  // Any other symbol the library does not define is told.
  EXPECT_EQ(ScanReferences("uses {$IFDEF CPUARM} A {$ELSE} B {$ENDIF};").units, std::vector<std::string>{"B"});
}

// An include file's branches end with it: one that leaves a branch open
// does not rule out the code of its includer that follows; the symbols it
// defines stay.
TEST(PreprocessorTest, AnIncludedFilesBranchesEndWithIt) {
  const IncludeReader read = [](const std::string& name) -> std::optional<IncludedSource> {
    if (name == "open.inc") return IncludedSource{"open.inc", "{$DEFINE FROM_OPEN}{$IFDEF NO} uses Hidden;"};
    return std::nullopt;
  };
  std::set<std::string> defines = CompilerDefines();
  const PascalReferences references =
      ScanReferences("unit A; {$I open.inc} uses {$IFDEF FROM_OPEN} After {$ENDIF};", &defines, read);
  EXPECT_EQ(references.units, std::vector<std::string>{"After"});
  EXPECT_EQ(defines.count("from_open"), 1u);
}

// The file an include directive names, as the folder is searched for it.
TEST(PreprocessorTest, IncludedFileTakesTheNameOutOfTheArgument) {
  static const struct {
    const char* argument;
    std::optional<std::string> file;
  } cases[] = {
      {"defs.inc", "defs.inc"},     {"  'with space.inc'  ", "with space.inc"},
      {"''", std::nullopt},         {"+", std::nullopt},
      {"-", std::nullopt},          {"%DATE%", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(IncludedFile(c.argument), c.file) << c.argument;
}

}  // namespace
}  // namespace vandrel
