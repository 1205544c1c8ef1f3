// The README, the manual page and doc/internals.md held against the fixed
// names they tell: the prefix of the renamed units and the compiler's
// command line, and the prefix that their rename examples put in; and the
// example's programs, written on the ported library, held against the
// prefix. A name changed in fixed_names.h without its
// documents or the example's programs fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "product/fixed_names.h"
#include "support/source_tree.h"

namespace vandrel {
namespace {

using testing::Lines;
using testing::SourceText;
using testing::Unescaped;




// What follows each "the prefix `" of a Markdown text, up to the closing
// backquote; the text's lines joined by blanks, as a paragraph reads.
std::vector<std::string> MarkdownPrefixes(const std::string& markdown) {
  std::string joined;
  for (const std::string& line : Lines(markdown)) joined += line + " ";
  std::vector<std::string> told;
  const std::string opening = "the prefix `";
  for (std::size_t at = joined.find(opening); at != std::string::npos; at = joined.find(opening, at + 1)) {
    const std::size_t start = at + opening.size();
    told.push_back(joined.substr(start, joined.find('`', start) - start));
  }
  return told;
}

// The word that the manual page sets after each line ending in "the
// prefix": the next line's first word, its punctuation left out.
std::vector<std::string> ManPrefixes(const std::string& page) {
  const std::vector<std::string> lines = Lines(page);
  std::vector<std::string> told;
  const std::string ending = "the prefix";
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < ending.size() || line.compare(line.size() - ending.size(), ending.size(), ending) != 0) continue;
    const std::string next = Unescaped(lines[i + 1]);
    told.push_back(next.substr(0, next.find_first_of(" ,.:;)")));
  }
  return told;
}

// The options that each of the tool's own command lines in `text` gives the
// compiler: what stands between the compiler's name (with its quote, as a
// failure report shows it) and the main unit in the output folder.
std::vector<std::string> CompilerOptionsShown(const std::string& text, std::string_view separator) {
  const std::string unit = std::string(kOutputFolder) + std::string(separator) + std::string(kMainUnit);
  std::vector<std::string> shown;
  for (const std::string& line : Lines(text)) {
    const std::size_t unit_at = line.find(unit);
    const std::size_t program_at = line.find(kCompilerProgram);
    if (unit_at == std::string::npos || program_at == std::string::npos || program_at > unit_at) continue;
    std::size_t start = program_at + kCompilerProgram.size();
    if (start < line.size() && line[start] == '"') ++start;
    if (start < line.size() && line[start] == ' ') ++start;
    shown.push_back(line.substr(start, unit_at - start));
  }
  return shown;
}

// The units that the `uses` clauses of a Pascal source name, lowered.
std::vector<std::string> UsedUnits(const std::string& source) {
  std::string lowered = source;
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::vector<std::string> units;
  for (std::size_t at = lowered.find("uses"); at != std::string::npos; at = lowered.find("uses", at + 1)) {
    const bool word_before = at > 0 && std::isalnum(static_cast<unsigned char>(lowered[at - 1]));
    const bool word_after = at + 4 < lowered.size() && std::isalnum(static_cast<unsigned char>(lowered[at + 4]));
    if (word_before || word_after) continue;
    const std::size_t end = lowered.find(';', at);
    std::istringstream names(lowered.substr(at + 4, end - at - 4));
    for (std::string name; std::getline(names, name, ',');) {
      const std::size_t first = name.find_first_not_of(" \t\r\n");
      const std::size_t last = name.find_last_not_of(" \t\r\n");
      if (first != std::string::npos) units.push_back(name.substr(first, last - first + 1));
    }
  }
  return units;
}

// The units of a rename list: each entry up to its first ".".
std::vector<std::string> RenamedUnits(const std::string& list) {
  std::vector<std::string> units;
  for (std::string line : Lines(list)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) units.push_back(line.substr(0, line.find('.')));
  }
  return units;
}

// Whether `after` from `at` is `before` from `from` with `inserted` put in
// at places, any number of them.
bool IsWithInsertions(const std::string& before, std::size_t from, const std::string& after, std::size_t at,
                      const std::string& inserted) {
  if (at == after.size()) return from == before.size();
  if (from < before.size() && before[from] == after[at] && IsWithInsertions(before, from + 1, after, at + 1, inserted))
    return true;
  return after.compare(at, inserted.size(), inserted) == 0 &&
         IsWithInsertions(before, from, after, at + inserted.size(), inserted);
}

// The text that turns `before` into `after` when put in at one place or
// more, letter case ignored: the prefix of a rename example ("Graphs"
// becomes "kolgraphs", "uses A, B;" becomes "uses kolA, kolB;"); the
// shortest, and empty when no one text does.
std::string InsertedText(std::string before, std::string after) {
  for (std::string* text : {&before, &after})
    for (char& c : *text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (after.size() <= before.size()) return "";
  const std::size_t grown = after.size() - before.size();
  for (std::size_t length = 1; length <= grown; ++length) {
    if (grown % length != 0) continue;
    for (std::size_t start = 0; start + length <= after.size(); ++start) {
      const std::string inserted = after.substr(start, length);
      if (IsWithInsertions(before, 0, after, 0, inserted)) return inserted;
    }
  }
  return "";
}

// The pairs "`A` becomes `B`" and "`A` into `B`" of a Markdown text, its
// lines joined by blanks.
std::vector<std::pair<std::string, std::string>> MarkdownChanges(const std::string& markdown) {
  std::string joined;
  for (const std::string& line : Lines(markdown)) joined += line + " ";
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t close = joined.find('`'); close != std::string::npos;) {
    const std::size_t open = close;
    close = joined.find('`', open + 1);
    if (close == std::string::npos) break;
    for (const std::string joint : {"` becomes `", "` into `"}) {
      if (joined.compare(close, joint.size(), joint) != 0) continue;
      const std::size_t start = close + joint.size();
      const std::size_t end = joined.find('`', start);
      if (end != std::string::npos)
        pairs.emplace_back(joined.substr(open + 1, close - open - 1), joined.substr(start, end - start));
    }
    close = joined.find('`', close + 1);
  }
  return pairs;
}

// The words either side of each "becomes" of a manual page as it reads.
std::vector<std::pair<std::string, std::string>> ManChanges(const std::string& page) {
  std::vector<std::string> words;
  for (const std::string& line : Lines(page)) {
    std::istringstream in(Unescaped(line));
    for (std::string word; in >> word;) {
      const std::size_t start = word.find_first_not_of("(");
      const std::size_t end = word.find_last_not_of("),;:");
      if (start != std::string::npos && end != std::string::npos && start <= end)
        words.push_back(word.substr(start, end - start + 1));
    }
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 1; i + 1 < words.size(); ++i)
    if (words[i] == "becomes") pairs.emplace_back(words[i - 1], words[i + 1]);
  return pairs;
}

TEST(FixedNamesDocsTest, ReadersFindWhatTheDocumentsTell) {
  EXPECT_EQ(UsedUnits("program P;\r\n{ causes }\r\nUSES\r\n  Windows, KolTypes ,x;\r\nbegin end.\r\nuses b;"),
            (std::vector<std::string>{"windows", "koltypes", "x", "b"}));
  EXPECT_EQ(InsertedText("Graphs", "kolgraphs"), "kol");
  EXPECT_EQ(InsertedText("uses A, B;", "uses abA, abB;"), "ab");
  EXPECT_EQ(InsertedText("TKOLRichEdit", "TKOLkolrichedit"), "kol");
  EXPECT_EQ(InsertedText("override", "ovkolerride"), "kol");
  EXPECT_EQ(InsertedText("needfiles.txt", "portedlib"), "");
  EXPECT_EQ(InsertedText("uses A, B;", "uses abA, cdB;"), "");
  EXPECT_EQ(MarkdownChanges("`A` becomes\n`xA`, `B` into `xB`; `C` and `D`"),
            (std::vector<std::pair<std::string, std::string>>{{"A", "xA"}, {"B", "xB"}}));
  EXPECT_EQ(ManChanges(".RB ( A.B\nbecomes\n.BR xa.B ),\n.RB ( C \" becomes \" xC ),\n"),
            (std::vector<std::pair<std::string, std::string>>{{"A.B", "xa.B"}, {"C", "xC"}}));
  EXPECT_EQ(RenamedUnits("types.pas\r\nwin.bits.pas\r\n\r\n"), (std::vector<std::string>{"types", "win"}));
  EXPECT_EQ(MarkdownPrefixes("units get\nthe prefix `abc`, and\nthe prefix `d` too; the prefix alone"),
            (std::vector<std::string>{"abc", "d"}));
  EXPECT_EQ(ManPrefixes("get the prefix\n.B abc\nand the prefix\n.BR d :\nthe prefix goes\n.B e\n"),
            (std::vector<std::string>{"abc", "d"}));
  const std::string unit = std::string(kOutputFolder) + "\\" + std::string(kMainUnit);
  const std::string program(kCompilerProgram);
  EXPECT_EQ(CompilerOptionsShown("runs `" + program + " -a -b " + unit + "`\n\"" + program + "\" -c " + unit +
                                     " : 2\n" + program + " -d other.pas\n",
                                 "\\"),
            (std::vector<std::string>{"-a -b ", "-c "}));
}

TEST(FixedNamesDocsTest, DocumentsTellThePrefix) {
  for (const char* document : {"README.md", "doc/internals.md"}) {
    SCOPED_TRACE(document);
    const std::vector<std::string> told = MarkdownPrefixes(SourceText(document));
    EXPECT_FALSE(told.empty()) << "no \"the prefix `...`\"";
    for (const std::string& prefix : told) EXPECT_EQ(prefix, kRenamePrefix);
  }
  const std::vector<std::string> told = ManPrefixes(SourceText("man/vandrel.1"));
  EXPECT_FALSE(told.empty()) << "the manual page: no line ending in \"the prefix\"";
  for (const std::string& prefix : told) EXPECT_EQ(prefix, kRenamePrefix) << "man/vandrel.1";
}

TEST(FixedNamesDocsTest, DocumentsShowTheCompilersCommandLine) {
  const struct {
    const char* document;
    bool troff;
    std::string_view separator;  // of the path of the main unit, as shown
  } documents[] = {
      {"doc/internals.md", false, kPathSeparator},
      {"man/vandrel.1", true, "/"},
  };
  for (const auto& d : documents) {
    SCOPED_TRACE(d.document);
    std::string text = SourceText(d.document);
    if (d.troff) {
      std::string plain;
      for (const std::string& line : Lines(text)) plain += Unescaped(line) + "\n";
      text = plain;
    }
    const std::vector<std::string> shown = CompilerOptionsShown(text, d.separator);
    EXPECT_FALSE(shown.empty()) << "no command line of the compiler";
    for (const std::string& options : shown) EXPECT_EQ(options, kCompilerOptions);
  }
}

// The documents' examples of a rename show the prefix that goes in.
TEST(FixedNamesDocsTest, RenameExamplesOfTheDocumentsPutInThePrefix) {
  const struct {
    const char* document;
    std::vector<std::pair<std::string, std::string>> changes;
  } documents[] = {
      {"doc/internals.md", MarkdownChanges(SourceText("doc/internals.md"))},
      {"man/vandrel.1", ManChanges(SourceText("man/vandrel.1"))},
  };
  for (const auto& d : documents) {
    SCOPED_TRACE(d.document);
    std::size_t examples = 0;
    for (const auto& [before, after] : d.changes) {
      const std::string inserted = InsertedText(before, after);
      if (inserted.empty()) continue;
      ++examples;
      EXPECT_EQ(inserted, kRenamePrefix) << before << " becomes " << after;
    }
    EXPECT_GT(examples, 0u) << "no example of a rename";
  }
}

// The example's programs are written on the ported library: a unit of its
// rename list is used by its new name, prefix and name, and by no other
// (not bare, which would find the compiler's own unit, nor with another
// prefix).
TEST(FixedNamesDocsTest, ExampleProgramsUseTheRenamedUnitsByTheirNewNames) {
  const std::vector<std::string> renamed = RenamedUnits(SourceText("example/renfiles.txt"));
  ASSERT_FALSE(renamed.empty());
  for (const char* program : {"example/check/check.pas", "example/program/hello.dpr", "example/program/window.dpr"}) {
    SCOPED_TRACE(program);
    const std::vector<std::string> used = UsedUnits(SourceText(program));
    EXPECT_FALSE(used.empty()) << "no uses clause";
    for (const std::string& unit : used)
      for (const std::string& name : renamed) {
        if (unit.size() >= name.size() && unit.compare(unit.size() - name.size(), name.size(), name) == 0) {
          EXPECT_EQ(unit, std::string(kRenamePrefix) + name) << "uses " << unit << ", a unit of the rename list";
        }
      }
  }
}

}  // namespace
}  // namespace vandrel
