/*
 * Runs PascalScan over small hand-written sources and over random ones, and checks the two things
 * a scan reports: the declarations it found and whether a byte is code, comment or string. A test
 * hands the source and a predicate on names to the constructor, then asks declarations() and
 * PlaceOf(). The expected results are written out by hand, except for the random sources, where
 * the checks are rules that must hold whatever the bytes are. No scan is shared between tests, so
 * they can run in any order.
 */
#include "rewrite/pascal_scan.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vandrel {
namespace {

// The declarations of a source, "name kind" each, with every name wanted.
std::vector<std::string> Declared(const std::string& source) {
  // The predicate accepts every name, so the list shows all that the scan takes for a declaration,
  // false finds included.
  const PascalScan scan(source, [](std::string_view) { return true; });
  std::vector<std::string> found;
  for (const Declaration& d : scan.declarations()) {
    // EXPECT, since the ASSERT macros return without a value and cannot stand in a function that
    // returns a vector.
    EXPECT_EQ(source.substr(d.at, d.name.size()), d.name);
    // substr(2) drops the first two characters of the kind's text, which leaves the bare word the
    // tables use, as in "RE_Print routine".
    found.push_back(d.name + " " + std::string(DeclarationKindText(d.kind)).substr(2));
  }
  return found;
}

// The lists are compared whole, so a missing, extra or misplaced declaration fails a case. In the
// last case, if the scan took $End for the end of the block, A1 would be listed; if it missed the
// real end, After would be lost.
TEST(PascalScanTest, FindsTheDeclarationsAndNotTheUses) {
  static const struct {
    const char* what;
    std::string source;
    std::vector<std::string> declared;
  } cases[] = {
      {"parameters of a heading, and the routine",
       "procedure RE_Print(RichEdit: PCtl; var A, B: Integer; const C; out D: TX = nil);",
       {"RE_Print routine", "RichEdit parameter", "A parameter", "B parameter", "C parameter", "D parameter"}},
      {"a method heading names its routine, not its class",
       "implementation\r\nfunction TForm.Paint(Canvas: TCanvas): Boolean;\r\nbegin\r\n  Result := Canvas.X;\r\nend;",
       {"Paint routine", "Canvas parameter"}},
      {"var, threadvar, const and type sections",
       "var X, Y: Integer; Z: array[0..1] of Byte;\nthreadvar T: Integer;\nconst K = 5; L: Integer = 2;\n"
       "resourcestring S = 'a: b';\ntype TP = ^TR; TE = (eOne, eTwo = 2);",
       {"X variable", "Y variable", "Z variable", "T variable", "K constant", "L constant", "S constant",
        "TP type", "TE type", "eOne constant", "eTwo constant"}},
      {"fields, variant parts, methods and properties of a class and a record",
       "type\n  TC = class(TObject)\n  private\n    FRich, FOther: PCtl;\n    procedure SetIt(V: Integer);\n"
       "  public\n    property Rich: PCtl read FRich write FRich;\n  end;\n"
       "  TR = packed record case Kind: Byte of 0: (Left, Top: Integer); 1: (Pos: TPoint); end;",
       {"TC type", "FRich field", "FOther field", "SetIt routine", "V parameter", "Rich property", "TR type",
        "Kind field", "Left field", "Top field", "Pos field"}},
      {"a forward class, a class of, an empty class and an event type",
       "type TA = class; TM = class of TA; TB = class(TA); TEv = procedure(Sender: TObject) of object;\n"
       "var After: Integer;",
       {"TA type", "TM type", "TB type", "TEv type", "Sender parameter", "After variable"}},
      {"nothing in bodies, uses clauses, unit headings, comments or strings",
       "unit RichEdit;\ninterface\nuses Windows, RichEdit;\nimplementation\n"
       "procedure P;\nvar Local: Integer;\nbegin\n  case X of A: B := 1; end;\n  try Z: ; finally end;\n"
       "  asm mov eax, Q: end;\n  W := 'V: Integer';\nend;\n{ var C: Integer; } // var D: Integer;\n"
       "(* var E: Integer; *)\ninitialization\n  F: ;\nend.",
       {"P routine", "Local variable"}},
      {"letter case of keywords does not count",
       "VAR Big: Integer; PROCEDURE Q(CONST Arg: Integer);", {"Big variable", "Q routine", "Arg parameter"}},
      {"a block ends at its own end only: not at one in a number, string or comment, nor at the end of a "
       "case, asm or inner block; a var after it would declare",
       "procedure P;\nbegin\n  X := $End; var A1: Integer;\n  X := #13end + 1END; var A2: Integer;\n"
       "  S := 'end'; var A3: Integer;\n  { end } var A4: Integer;\n  (* end *) var A5: Integer;\n"
       "  // end\n  ; var A6: Integer;\n  case X of 1: ; end; var A7: Integer;\n"
       "  asm mov eax, 1 { end } end; var A8: Integer;\n  BEGIN Y := Endless; END; var A9: Integer;\n"
       "  try Z := Tend; finally end; var A10: Integer;\nend;\nvar After: Integer;",
       {"P routine", "After variable"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Declared(c.source), c.declared) << c.what;
}

TEST(PascalScanTest, KeepsOnlyTheWantedNames) {
  // "var " fills bytes 0 to 3, so RichEdit starts at 4. Other is declared just as well, and only
  // the predicate keeps it out.
  const PascalScan scan("var RichEdit, Other: Integer;", [](std::string_view name) { return name == "RichEdit"; });
  // ASSERT, because the next lines index the first declaration and must not run on an empty list.
  ASSERT_EQ(scan.declarations().size(), 1u);
  EXPECT_EQ(scan.declarations()[0].name, "RichEdit");
  EXPECT_EQ(scan.declarations()[0].at, 4u);
}

TEST(PascalScanTest, TellsCommentsAndStringsFromCode) {
  const std::string source =
      "a { b } c (* d *) e // f\r\ng 'h''i' j {$I k} l (*$m*) n 'unended\r\no";
  // No name is wanted here: places have to be right even when no declaration is kept.
  const PascalScan scan(source, [](std::string_view) { return false; });
  // A letter is looked up at its first occurrence in the source, so a new one must not occur
  // earlier. The doubled quote keeps i inside the string, directives count as code (k and m), and
  // the line end closes both the // comment before g and the open string before o.
  static const struct {
    char letter;
    SourcePlace place;
  } cases[] = {{'a', SourcePlace::kCode},    {'b', SourcePlace::kComment}, {'c', SourcePlace::kCode},
               {'d', SourcePlace::kComment}, {'e', SourcePlace::kCode},    {'f', SourcePlace::kComment},
               {'g', SourcePlace::kCode},    {'h', SourcePlace::kString},  {'i', SourcePlace::kString},
               {'j', SourcePlace::kCode},    {'k', SourcePlace::kCode},    {'l', SourcePlace::kCode},
               {'m', SourcePlace::kCode},    {'n', SourcePlace::kCode},    {'u', SourcePlace::kString},
               {'o', SourcePlace::kCode}};
  for (const auto& c : cases)
    EXPECT_EQ(scan.PlaceOf(source.find(c.letter)), c.place) << c.letter;
  // The braces and quotes themselves belong to what they open and close.
  EXPECT_EQ(scan.PlaceOf(source.find('{')), SourcePlace::kComment);
  EXPECT_EQ(scan.PlaceOf(source.find('}')), SourcePlace::kComment);
  // The first pair of braces stands at bytes 2 and 6, so the comment ends with byte 6 and the
  // space at 7 is code again.
  EXPECT_EQ(scan.PlaceOf(source.find('}') + 1), SourcePlace::kCode);
}

// Sources cut anywhere, with comments, strings and blocks left open: every
// declaration is a name that stands in the bytes where it says.
TEST(PascalScanTest, CutAndOddSourcesGiveNamesFromTheirBytes) {
  // Pieces are joined with nothing between them, so those without a trailing space can merge:
  // "end" and "x1" give the name "endx1".
  static const char* const pieces[] = {"var ", "const ", "type ", "begin ", "end", ";", ":", "=", "(", ")", "[", "]",
                                       ",", ".", "{", "}", "(*", "*)", "//", "'", "\r\n", "\n", "\r", "class ",
                                       "record ", "case ", "of ", "procedure ", "property ", "asm ", "{$I x}", "A",
                                       "RichEdit", "x1", "_", "1", "$FF", "#13", "\x80", "  "};
  // The seed is fixed and the standard defines this generator's numbers, so a failing source comes
  // up again on the next run.
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::string source;
    // From 0 to 59 pieces, so empty sources occur too.
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) source += pieces[random() % std::size(pieces)];
    const PascalScan scan(source, [](std::string_view) { return true; });
    for (const Declaration& d : scan.declarations()) {
      // Checked first and fatal: substr throws when its start lies past the end of the source.
      ASSERT_LE(d.at + d.name.size(), source.size()) << source;
      EXPECT_EQ(source.substr(d.at, d.name.size()), d.name) << source;
      // An empty name would pass both checks above, so it needs its own.
      EXPECT_FALSE(d.name.empty()) << source;
      EXPECT_EQ(scan.PlaceOf(d.at), SourcePlace::kCode) << source;
    }
    // The answers are not compared; the calls only have to return, also for the offset just past
    // the last byte, which is the sole one in an empty source.
    for (std::size_t at = 0; at <= source.size(); ++at) scan.PlaceOf(at);
  }
}

}  // namespace
}  // namespace vandrel
