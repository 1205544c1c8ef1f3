// PascalScan, read whole and read as asked, against the reference scan
// (reference/pascal_scan_reference.h): the same comments and string
// literals, the same declarations, and through the rewriting the same
// verdicts on every replacement and the same tallies of the run's flags.
// The sources are the repository's Pascal files and generated ones, each
// from its own seed, printed when the two disagree.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "reference/pascal_scan_reference.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/line_changes.h"
#include "rewrite/pascal_scan.h"
#include "rewrite/rename_flags.h"
#include "rewrite/rewrite_rules.h"
#include "support/rewrite_lines.h"

namespace vandrel {
namespace {

using reference::ReferencePascalScan;

std::string Escaped(std::string_view bytes) {
  std::ostringstream out;
  for (const char c : bytes) {
    if (c >= ' ' && c < 0x7f) out << c;
    else out << "\\x" << std::hex << (static_cast<unsigned>(c) & 0xff) << std::dec;
  }
  return out.str();
}

std::string Described(const Declaration* d) {
  if (d == nullptr) return "none";
  return d->name + "@" + std::to_string(d->at) + " " + std::string(DeclarationKindText(d->kind));
}

std::vector<std::string> Described(const std::vector<Declaration>& declarations) {
  std::vector<std::string> described;
  for (const Declaration& d : declarations) described.push_back(Described(&d));
  return described;
}

// The pieces of generated sources: the words the scan follows, names that
// the rename lists below rename, and the odd bytes: comments of every kind
// left open and nested, strings with "''" and without their end,
// directives, CR LF, lone CR and LF, NUL bytes and bytes past ASCII.
const char* const kPieces[] = {
    "var ", "threadvar ", "const ", "resourcestring ", "type ", "begin ", "end", "end;", "try ", "finally ",
    "case ", "of ", "asm ", "record ", "packed ", "class", "class ", "object ", "interface ", "dispinterface ",
    "implementation ", "initialization ", "uses ", "unit ", "program ", "label ", "exports ", "procedure ",
    "function ", "constructor ", "destructor ", "operator ", "property ", "private ", "public ", "strict ",
    "out ", "constref ", ";", ":", "=", ":=", "..", "(", ")", "[", "]", ",", ".", "^", "{", "}", "{ x }",
    "{$I x}", "{$define asm_version}", "(*", "*)", "(* y *)", "(*$z*)", "//", "// c\r\n", "'", "'s'", "''",
    "'a''b'", "'open", "\r\n", "\n", "\r", " ", "  ", "\t", "A", "Graphs", "graphs", "GRAPHS.", "Graphs.Count",
    "Tools", "tools.", "ToolsX", "XGraphs", "kolol", "ol", "Ol.", "x1", "_", "1", "$FF", "#13", "%10", "$End",
    "Self.", "\x80",
    "",  // a NUL byte: see Piece()
};

std::string Piece(std::size_t i) {
  // The last piece stands for a NUL byte, which no C string holds.
  if (i + 1 == std::size(kPieces)) return std::string(1, '\0');
  return kPieces[i];
}

std::string Generated(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string source;
  // Short ones too, where a single keyword decides.
  const int count = static_cast<int>(random() % (seed % 2 == 0 ? 120 : 16));
  for (int i = 0; i < count; ++i) source += Piece(random() % std::size(kPieces));
  return source;
}

// The repository's own Pascal sources: the example library and the sample.
std::vector<std::string> Fixtures() {
  std::vector<std::string> sources;
  for (const char* folder : {VANDREL_SOURCE_DIR "/example", VANDREL_SOURCE_DIR "/tests/win64/sample"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string extension = LowerAscii(entry.path().extension().string());
      if (!entry.is_regular_file() || (extension != ".pas" && extension != ".inc" && extension != ".dpr")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      sources.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return sources;
}

const std::vector<std::string> kEntries = {"graphs.pas", "tools.pas", "ol.pas"};

// Every byte's place and every declaration, the whole scan and the scan
// read as asked (with questions in order, then some further back) against
// the reference, with every name wanted and with only the renamed ones.
void ExpectSameScan(const std::string& source, const std::string& what) {
  const RenameNames names("kol", kEntries);
  const std::function<bool(std::string_view)> every = [](std::string_view) { return true; };
  const std::function<bool(std::string_view)> renamed = [&names](std::string_view name) {
    return IsRenamedName(names, name);
  };
  for (const auto* wanted : {&every, &renamed}) {
    const WantedSizes* sizes = wanted == &renamed ? &names.size_bits_by_first() : nullptr;
    const ReferencePascalScan expected(source, *wanted);
    const PascalScan whole(source, *wanted);
    ASSERT_EQ(Described(whole.declarations()), Described(expected.declarations())) << what << Escaped(source);
    for (std::size_t at = 0; at <= source.size(); ++at)
      ASSERT_EQ(whole.PlaceOf(at), expected.PlaceOf(at)) << what << " at " << at << ": " << Escaped(source);

    // Read as asked, with no bytes read ahead and with a few: places and
    // declarations at every third byte, then the declarations, then
    // places before those asked.
    for (const std::size_t ahead : {std::size_t{0}, std::size_t{5}}) {
      const PascalScan asked(source, *wanted, PascalScan::Reading::kAsAsked, sizes, ahead);
      for (std::size_t at = 0; at <= source.size(); at += 3) {
        ASSERT_EQ(asked.PlaceOf(at), expected.PlaceOf(at)) << what << " at " << at << ": " << Escaped(source);
        ASSERT_EQ(Described(asked.DeclarationAt(at)), Described(expected.DeclarationAt(at)))
            << what << " at " << at << ": " << Escaped(source);
      }
      const PascalScan rest(source, *wanted, PascalScan::Reading::kAsAsked, sizes, ahead);
      if (!source.empty()) rest.PlaceOf(source.size() / 3);
      ASSERT_EQ(Described(rest.declarations()), Described(expected.declarations())) << what << Escaped(source);
      for (std::size_t at = source.size() + 1; at-- > 0;)
        ASSERT_EQ(rest.PlaceOf(at), expected.PlaceOf(at)) << what << " back at " << at << ": " << Escaped(source);
    }
  }
}

TEST(PascalScanDifferentialTest, TheFixturesScanAsTheReferenceScansThem) {
  const std::vector<std::string> sources = Fixtures();
  ASSERT_GE(sources.size(), 5u);
  for (const std::string& source : sources) ExpectSameScan(source, "a fixture");
}

// After a uses clause, where only a keyword can lead to a declaration,
// each keyword that can, alone in the rest, in both letter cases, and
// behind a comment or string that holds a keyword's letters.
TEST(PascalScanDifferentialTest, EachKeywordThatLeadsToADeclarationIsSeenInTheRest) {
  static const char* const rests[] = {
      "var Graphs: X;", "threadvar Graphs: X;", "const Graphs = 1;", "resourcestring Graphs = 's';",
      "type Graphs = X;", "T = record Graphs: X; end;", "T = packed record Graphs: X; end;",
      "T = object Graphs: X; end;", "T = class Graphs: X; end;", "T = interface Graphs: X; end;",
      "T = dispinterface Graphs: X; end;", "procedure Graphs;", "function Graphs: X;", "constructor Graphs;",
      "destructor Graphs;", "operator Graphs(A: X): X;", "property Graphs: X;", "procedure P(Graphs: X);",
      "{ var } Graphs;", "'type' Graphs;", "begin var Graphs: X; end;",
  };
  for (const char* rest : rests) {
    for (const bool upper : {false, true}) {
      std::string source = std::string("uses Graphs.X;\r\nuses Tools;\r\n") + rest;
      if (upper) source = "USES GRAPHS.X;\r\nUSES TOOLS;\r\n" + std::string(rest);
      for (char& c : source)
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      ExpectSameScan(source, "a keyword alone in the rest");
    }
  }
}

TEST(PascalScanDifferentialTest, GeneratedSourcesScanAsTheReferenceScansThem) {
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    ExpectSameScan(Generated(seed), "seed " + std::to_string(seed));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The run's tally from the reference: each replacement judged as
// JudgeReplacement judges it, with the reference scan read whole.
class ReferenceTally final : public ChangeWatcher {
 public:
  ReferenceTally(const RenameNames& names, std::string_view source, const ReferencePascalScan& scan)
      : ChangeWatcher(names, source, Told::kEveryLine), scan_(scan) {}

  std::size_t flagged = 0;
  std::size_t inside_words = 0;
  std::vector<std::string> qualified;  // "name count", in order of first use

 private:
  void OnChanged(const ChangedLine& line) override {
    if (!line.located) return;
    for (const Replacement& replacement : line.replacements) {
      const std::size_t at = replacement.before_at;
      const std::string_view before = line.before;
      const bool code = scan_.PlaceOf(line.source_at + at) == SourcePlace::kCode;
      std::size_t back = at;
      while (back > 0 && (before[back - 1] == ' ' || before[back - 1] == '\t')) --back;
      const bool after_dot = back > 0 && before[back - 1] == '.' && (back < 2 || before[back - 2] != '.');
      if (!code) continue;
      if (replacement.inside_word || after_dot || scan_.DeclarationAt(line.source_at + at) != nullptr) {
        ++flagged;
        if (replacement.inside_word) ++inside_words;
        continue;
      }
      std::size_t end = at;
      while (end < before.size() && (std::isalnum(static_cast<unsigned char>(before[end])) || before[end] == '_'))
        ++end;
      if (end == at || end >= before.size() || before[end] != '.' ||
          (end + 1 < before.size() && before[end + 1] == '.'))
        continue;
      const std::string name = LowerAscii(before.substr(at, end - at));
      auto found = std::find(names_.begin(), names_.end(), name);
      if (found == names_.end()) {
        names_.push_back(name);
        counts_.push_back(0);
        found = names_.end() - 1;
      }
      ++counts_[static_cast<std::size_t>(found - names_.begin())];
      qualified.clear();
      for (std::size_t k = 0; k < names_.size(); ++k) qualified.push_back(names_[k] + " " + std::to_string(counts_[k]));
    }
  }

  const ReferencePascalScan& scan_;
  std::vector<std::string> names_;
  std::vector<std::size_t> counts_;
};

TEST(PascalScanDifferentialTest, TheRunsTallyIsTheReferencesOnFixturesAndGeneratedSources) {
  const RewriteRules rules("kol", kEntries);
  const RenameNames names("kol", kEntries);
  std::vector<std::string> sources = Fixtures();
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) sources.push_back(Generated(seed));
  // Sources longer than a scan reads ahead: one long line of uses after
  // the replacements, and after it nothing, a declaration of a renamed
  // name, or one held open to the end.
  std::string long_line = "uses Graphs.X, Tools;\r\nuses ";
  while (long_line.size() < 2 * PascalScan::kReadAhead) long_line += "ol.Ol kolol x Graphs; ";
  for (const char* end : {"", "\r\ntype Graphs = X;", "\r\nvar A, Graphs"}) sources.push_back(long_line + end);
  for (const std::string& source : sources) {
    FlagTally tally;
    {
      FlagCounter counter(names, source, &tally);
      testing::StringSink sink;
      FileRewriter(rules).Rewrite("x.pas", source, sink, &counter);
      counter.Finish();
    }
    const ReferencePascalScan scan(source, [&names](std::string_view name) { return IsRenamedName(names, name); });
    ReferenceTally expected(names, source, scan);
    testing::StringSink sink;
    FileRewriter(rules).Rewrite("x.pas", source, sink, &expected);
    std::vector<std::string> declared;
    for (const Declaration& d : scan.declarations()) {
      const std::string lowered = LowerAscii(d.name);
      if (std::find(declared.begin(), declared.end(), lowered) == declared.end()) declared.push_back(lowered);
    }
    std::vector<std::string> qualified;
    for (const FlagTally::Qualified& q : tally.qualified) qualified.push_back(q.name + " " + std::to_string(q.count));
    const std::string shown = Escaped(source.substr(0, 200)) + (source.size() > 200 ? "..." : "");
    ASSERT_EQ(tally.flagged, expected.flagged) << shown;
    ASSERT_EQ(tally.inside_words, expected.inside_words) << shown;
    ASSERT_EQ(qualified, expected.qualified) << shown;
    ASSERT_EQ(tally.declared, declared) << shown;
  }
}

}  // namespace
}  // namespace vandrel
