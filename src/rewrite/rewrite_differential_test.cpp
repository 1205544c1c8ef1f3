// The optimised rewriting against the step-by-step one (literal_rewrite.h),
// on generated sources and rename lists, with the dense automaton and with
// the compact one that serves large rename lists. Every case comes from its own seed,
// printed with the inputs and both outputs when the two disagree.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text_files/line_list.h"
#include "reference/literal_rewrite.h"
#include "rewrite/line_rewriter.h"
#include "rewrite/line_sink.h"
#include "rewrite/mode_words.h"
#include "rewrite/modify_file.h"
#include "rewrite/pattern_scanner.h"
#include "rewrite/rewrite_rules.h"
#include "support/rewrite_lines.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

using Lines = std::vector<std::string>;

struct Case {
  std::string prefix;
  std::string file_name;
  Lines rename_list;
  Lines lines;
};

std::string Escaped(std::string_view bytes) {
  std::ostringstream out;
  out << '"';
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (byte >= 32 && byte < 127) {
      out << c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
  }
  out << '"';
  return out.str();
}

std::string Describe(const Lines& lines) {
  std::string text = "{";
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? ",\n    " : "") + Escaped(lines[i]);
  return text + "}";
}

std::string Describe(std::uint64_t seed, const Case& c, const Lines& expected, const Lines& actual) {
  std::ostringstream out;
  out << "seed " << seed << "\n  prefix " << Escaped(c.prefix) << "\n  file name " << Escaped(c.file_name)
      << "\n  rename list " << Describe(c.rename_list) << "\n  lines " << Describe(c.lines) << "\n  literal "
      << Describe(expected) << "\n  optimised " << Describe(actual);
  return out.str();
}

std::string JoinCrLf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes.append(line).append("\r\n");
  return bytes;
}

// The optimised rewriting of a whole file's bytes, joined as ModifyFile
// writes them.
std::string RewriteAllJoined(const Case& c, const std::string& bytes, const AutomatonLimits& limits = {}) {
  const RewriteRules rules(c.prefix, c.rename_list, limits);
  return testing::RewriteBytes(rules, c.file_name, bytes);
}

// Compares the rewritings on one case, line by line (RewriteLines) and as
// the file of these lines (RewriteAll, which works from the hits of a scan
// ahead); false, with a report, on a mismatch.
::testing::AssertionResult SameRewriting(std::uint64_t seed, const Case& c) {
  Lines expected = c.lines;
  literal::RewriteLines(expected, c.prefix, c.file_name, c.rename_list);
  for (const bool compact : {false, true}) {
    const RewriteRules rules(c.prefix, c.rename_list, compact ? testing::CompactLimits() : AutomatonLimits());
    Lines actual = c.lines;
    testing::RewriteLines(rules, c.file_name, actual);
    if (expected != actual)
      return ::testing::AssertionFailure() << (compact ? "compact, " : "") << "line by line, "
                                           << Describe(seed, c, expected, actual);
  }
  const std::string bytes = JoinCrLf(c.lines);
  // Lines that hold CR or LF come apart into more lines in a file.
  const bool plain = std::none_of(c.lines.begin(), c.lines.end(),
                                  [](const std::string& line) { return line.find_first_of("\r\n") != std::string::npos; });
  const std::string file_expected =
      plain ? JoinCrLf(expected) : literal::RewriteFile(bytes, c.prefix, c.file_name, c.rename_list);
  for (const bool compact : {false, true}) {
    const std::string file_actual =
        RewriteAllJoined(c, bytes, compact ? testing::CompactLimits() : AutomatonLimits());
    if (file_expected != file_actual)
      return ::testing::AssertionFailure() << (compact ? "compact, " : "") << "whole file, "
                                           << Describe(seed, c, literal::SplitLines(file_expected),
                                                       literal::SplitLines(file_actual));
  }
  return ::testing::AssertionSuccess();
}

// The entries that can break mode keyword `word` of the rewriting's table:
// a suffix of it followed by "." (a body name that ends inside the word and
// takes the "." after it), and the names inside it (header names).
Lines BreakersOf(std::string_view word) {
  Lines entries;
  for (std::size_t at = 1; at < word.size(); ++at) entries.push_back(std::string(word.substr(at)) + ".pas");
  for (std::size_t at = 0; at < word.size(); ++at)
    for (std::size_t size = 1; at + size <= word.size(); ++size) entries.emplace_back(word.substr(at, size));
  return entries;
}

// Builds cases from a seed. The pieces are chosen to meet the rules where
// they are easy to get wrong: keywords inside words and cut in halves, names
// inside longer words and overlapping themselves, names that the prefix
// contains, letter case mixes, dots, braces and odd bytes. The keywords and
// the entries that can break them come from the rewriting's own table.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <std::size_t n>
  const char* Pick(const char* const (&items)[n]) {
    return items[Below(static_cast<int>(n))];
  }

  std::string SmallWord(int max_length) {
    static const char kLetters[] = "aAoOlLkKsS.x";
    std::string word;
    for (int i = Below(max_length + 1); i > 0; --i) word += kLetters[Below(sizeof kLetters - 1)];
    return word;
  }

  std::string ModeWord() { return std::string(kModeWords[Below(static_cast<int>(kModeWordCount))].text); }

  // A mode keyword whole, followed by ".", or its start or its end alone.
  std::string ModeWordForm() {
    const std::string word = ModeWord();
    const int size = static_cast<int>(word.size());
    switch (Below(4)) {
      case 0:
        return word;
      case 1:
        return word + ".";
      case 2:
        return word.substr(0, static_cast<std::size_t>(1 + Below(size)));
      default:
        return word.substr(static_cast<std::size_t>(Below(size)));
    }
  }

  // One of BreakersOf() a mode keyword.
  std::string ModeWordBreaker() {
    const Lines breakers = BreakersOf(ModeWord());
    return breakers[static_cast<std::size_t>(Below(static_cast<int>(breakers.size())))];
  }

  std::string MixCase(std::string text) {
    switch (Below(4)) {
      case 0:
        return text;
      case 1:
        for (char& c : text)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
      case 2:
        for (char& c : text)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
      default:
        for (char& c : text)
          if (Chance(50) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = static_cast<char>(c ^ 0x20);
        return text;
    }
  }

  std::string Prefix() {
    static const char* const kOdd[] = {"", "KoL", "k", "o", "ol", "a", "aa", "va", "us", "unit ", "x.", ".", "{",
                                       "kolkol", "s", "on", "se", "ar", "egi", "nit", "es"};
    return Chance(80) ? "kol" : Pick(kOdd);
  }

  std::string FileName() {
    static const char* const kNames[] = {"delphidef.inc", "DelphiDef.INC", "src\\delphidef.inc", "delphidef.inc.bak",
                                         "kol.pas"};
    return Chance(25) ? Pick(kNames) : "unit.pas";
  }

  std::string Entry() {
    static const char* const kEntries[] = {
        "graphs.pas", "Tools.PAS", "a",       "aa.pas", "a.b.pas", ".pas",     ".",      "",      "..",
        "x..",        "uses.pas",  "var.x",   "s.pas",  "ses",     "nit",      "Graphs", "x.y.z", "es.",
        "un",         "begin.pas", "aaa.inc", "kolgraphs.pas", "st.pas", "Ra.x", "e", "xkolgraphs.pas",
        "olax.pas",   "lgr.x",     "ar.x",    "ses.pas"};
    // Names that "kol" contains: every replacement makes a new occurrence, so
    // each of them runs the loop up to the cap.
    static const char* const kInsidePrefix[] = {"kol.pas", "ol.pas", "l.pas", "o", "ol", "K.pas", "ko"};
    const int kind = Below(100);
    if (kind < 5) return SmallWord(5);
    if (kind < 15) return std::string(1, static_cast<char>(Pick({0, 26, 128, 0xe9, 0xff}))) + (Chance(50) ? ".pas" : "");
    if (kind < 17) return Pick(kInsidePrefix);
    if (kind < 27) return ModeWordBreaker();
    return Pick(kEntries);
  }
  int Pick(std::initializer_list<int> items) { return *(items.begin() + Below(static_cast<int>(items.size()))); }

  Lines RenameList() {
    Lines list;
    const int size = Chance(2) ? 10 + Below(40) : Below(6);
    for (int i = 0; i < size; ++i) list.push_back(Entry());
    return list;
  }

  // A piece of a line: a name from the list in some form, a mode keyword or
  // a piece of one, the prefix, punctuation, odd bytes.
  std::string Fragment(const Case& c) {
    static const char* const kWords[] = {
        "uses", "unit ", "unit", "var", "variant", "const", "constructor", "resourcestring", "begin",
        "BeginUpdate", "end of uses", "end of  uses", "end of use", "causes", "con", "st", "va", "r", "us", "es",
        "un", "it ", "beg", "in", "end of", " uses", "Unit;", "VAR", "{$define asm_version}",
        "{$DEFINE ASM_VERSION}", "{$define asm_versio", "{$define  asm_version}"};
    static const char* const kPunctuation[] = {" ", " ", " ", ",", ";", ".", "(", ")", "{", "}", ":=", "$", "\t"};
    switch (Below(12)) {
      case 0:
      case 1:
      case 2: {
        if (c.rename_list.empty()) return SmallWord(4);
        const std::string& entry = c.rename_list[static_cast<std::size_t>(Below(static_cast<int>(c.rename_list.size())))];
        const std::size_t dot = entry.find('.');
        std::string form = entry;
        if (dot != std::string::npos && Chance(70)) form = entry.substr(0, Chance(50) ? dot : dot + 1);
        return MixCase(form);
      }
      case 3:
        return MixCase(Pick(kWords));
      case 4:
        return MixCase(ModeWordForm());
      case 5:
        return MixCase(c.prefix);
      case 6:
        return SmallWord(6);
      case 7: {
        // No CR or LF: lines read from a file never hold them.
        static const int kOddBytes[] = {0, 26, 128, 0xc0, 0xe9, 0xff};
        return std::string(1, static_cast<char>(kOddBytes[Below(6)]));
      }
      default:
        return Pick(kPunctuation);
    }
  }

  std::string Line(const Case& c, int fragments) {
    std::string line;
    for (int i = 0; i < fragments; ++i) line += Fragment(c);
    return line;
  }

  Case MakeCase() {
    Case c;
    c.prefix = Prefix();
    c.file_name = FileName();
    c.rename_list = RenameList();
    const int count = Below(10);
    for (int i = 0; i < count; ++i) c.lines.push_back(Line(c, Chance(3) ? 40 + Below(200) : Below(14)));
    return c;
  }

  // A line made of one form of one name over and over, with a little noise:
  // enough occurrences to reach the cap of 255, made while the prefix
  // contains the name, or overlapping like "aa" in "aaa".
  std::string RepeatedLine(const Case& c) {
    std::string piece;
    if (!c.rename_list.empty() && Chance(80)) {
      const std::string& entry = c.rename_list[static_cast<std::size_t>(Below(static_cast<int>(c.rename_list.size())))];
      const std::size_t dot = entry.find('.');
      piece = dot == std::string::npos ? entry : entry.substr(0, Chance(50) ? dot : dot + 1);
    } else {
      piece = SmallWord(3);
    }
    static const char* const kGlue[] = {"", "", " ", ".", "x", "kol", "k", ", "};
    const std::string glue = Pick(kGlue);
    std::string line = Chance(30) ? Fragment(c) : "";
    const int times = 100 + Below(300);
    for (int i = 0; i < times; ++i) {
      line += Chance(90) ? MixCase(piece) : Fragment(c);
      line += glue;
    }
    return line;
  }

 private:
  std::mt19937_64 random_;
};

TEST(RewriteDifferentialTest, GeneratedFiles) {
  constexpr std::uint64_t kFirstSeed = 1000000;
  constexpr int kCases = 30000;
  for (int i = 0; i < kCases; ++i) {
    const std::uint64_t seed = kFirstSeed + static_cast<std::uint64_t>(i);
    Generator generator(seed);
    ASSERT_TRUE(SameRewriting(seed, generator.MakeCase()));
  }
}

// Names that the prefix contains, overlapping occurrences and long runs that
// hit the cap of 255, in header and in body mode.
TEST(RewriteDifferentialTest, RepeatedNamesAndTheCap) {
  constexpr std::uint64_t kFirstSeed = 2000000;
  constexpr int kCases = 1500;
  static const char* const kEntries[] = {"ol.pas", "l.pas", "kol.pas", "o", "o.", "aa.pas", "a", "k.pas", "olo.pas",
                                         "lk.x", "Ol.PAS", "kolk.pas", "."};
  for (int i = 0; i < kCases; ++i) {
    const std::uint64_t seed = kFirstSeed + static_cast<std::uint64_t>(i);
    Generator generator(seed);
    Case c;
    c.prefix = generator.Chance(85) ? "kol" : generator.Prefix();
    c.file_name = "unit.pas";
    const int entries = 1 + generator.Below(4);
    for (int e = 0; e < entries; ++e)
      c.rename_list.push_back(generator.Chance(75) ? generator.Pick(kEntries) : generator.Entry());
    if (generator.Chance(50)) c.lines.push_back(generator.Chance(50) ? "begin" : "uses x;");
    const int lines = 1 + generator.Below(3);
    for (int l = 0; l < lines; ++l) c.lines.push_back(generator.RepeatedLine(c));
    ASSERT_TRUE(SameRewriting(seed, c));
  }
}

// Hand-picked corners, held against the literal rules as well.
TEST(RewriteDifferentialTest, Corners) {
  std::string kol_run;
  for (int i = 0; i < 300; ++i) kol_run += "ol";
  static const struct {
    const char* prefix;
    Lines rename_list;
    Lines lines;
  } cases[] = {
      {"kol", {"ol.pas"}, {"uses ol;", "begin ol.ol.ol.", "ol"}},
      {"kol", {"ol.pas"}, {"uses " + kol_run}},
      {"kol", {"ol.pas"}, {"begin", kol_run}},
      {"kol", {"l.pas", "ol.pas", "kol.pas"}, {"uses kol, ol, l;", "const kol.x := ol.y + l.z;"}},
      {"kol", {"aa.pas"}, {"aaa", "uses aaaa", "begin aa.aa.aaa."}},
      {"kol", {"t.pas", "b.pas"}, {"begin", "uses const.y b"}},
      // A replacement cuts a keyword in two: "uses" with the name "ses".
      {"kol", {"ses", "graphs.pas"}, {"begin", "uses graphs"}},
      // An odd prefix makes a keyword: "va" + "r".
      {"va", {"r", "graphs.pas"}, {"uses r graphs"}},
      {"", {"GRAPHS.pas"}, {"uses graphs, Graphs, gRaphs"}},
      {"kol", {"graphs.pas", "graphs.pas"}, {"uses graphs"}},
      {"kol", {".pas", "x.", ""}, {"begin", "a.b x. .."}},
      {"kol", {std::string("\0.pas", 5), "\x1a", "\xe9.x"}, {std::string("uses \0 \x1a \xe9\xc9", 10), "begin \xe9.x"}},
      {"kol", {"unit.pas"}, {"unit unit;", "unit"}},
      // Replacements that make a later entry's name: one that ends in the
      // prefix or a start of it, one that holds the prefix and the name, one
      // that starts inside the prefix and goes on past the name.
      {"kol", {"forms.pas", "xkol.pas", "xk.pas"}, {"uses xforms"}},
      {"kol", {"forms.pas", "xkolfo.pas"}, {"uses xforms"}},
      {"kol", {"forms.pas", "olformsx.pas"}, {"uses formsx"}},
      {"kol", {"graphs.pas", "xkolgraphs.pas"}, {"uses xgraphs"}},
      {"kol", {"a.pas", "olax.pas"}, {"uses ax"}},
      // ... that make a mode keyword: "c" + "on" + "st" is "const" ...
      {"on", {"st.pas", "x.pas"}, {"uses cst x"}},
      // ... and that break one: "v" + "kol" + "ar." leaves no "var".
      {"kol", {"ar.x", "graphs.pas"}, {"uses var. graphs"}},
      // A word that is no keyword, with names inside it and at its end.
      {"kol", {"n.pas", "graphs.pas"}, {"uses implementation. graphs"}},
  };
  for (const auto& c : cases) {
    for (const char* file_name : {"unit.pas", "delphidef.inc"}) {
      Case generated{c.prefix, file_name, c.rename_list, c.lines};
      generated.lines.push_back("{x} {$define ASM_version} {y}");
      EXPECT_TRUE(SameRewriting(0, generated));
    }
  }
}

// Every mode keyword of the rewriting's table against each entry that can
// break it, in lines that hold it whole, followed by "." and in capitals,
// after the header and after the body. The literal rules keep their own
// keywords: a keyword that they and the table do not share fails here.
TEST(RewriteDifferentialTest, EveryModeWordAgainstItsBreakers) {
  for (const ModeWord& mode_word : kModeWords) {
    const std::string word(mode_word.text);
    std::string upper = word;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const std::string& breaker : BreakersOf(word)) {
      const Case c{"kol",
                   "unit.pas",
                   {breaker, "graphs.pas"},
                   {"uses " + word + ". graphs", "begin " + word + " graphs.", "x" + word + ".y graphs",
                    "uses graphs " + upper + "; graphs.", "var graphs. " + word}};
      EXPECT_TRUE(SameRewriting(0, c)) << "keyword " << Escaped(word) << ", entry " << Escaped(breaker);
    }
  }
}

// Lines of thousands of bytes with names past column 255 and at the ends.
TEST(RewriteDifferentialTest, LongLines) {
  constexpr std::uint64_t kFirstSeed = 3000000;
  constexpr int kCases = 200;
  for (int i = 0; i < kCases; ++i) {
    const std::uint64_t seed = kFirstSeed + static_cast<std::uint64_t>(i);
    Generator generator(seed);
    Case c;
    c.prefix = "kol";
    c.file_name = generator.FileName();
    c.rename_list = generator.RenameList();
    const int lines = 1 + generator.Below(4);
    for (int l = 0; l < lines; ++l) c.lines.push_back(generator.Line(c, 500 + generator.Below(2500)));
    ASSERT_TRUE(SameRewriting(seed, c));
  }
}

// Whole files rewritten by FileRewriter, which scans ahead in
// pieces and in several parts at once: files of many pieces, lines that
// cross the pieces and the parts, one line longer than a piece.
TEST(RewriteDifferentialTest, WholeFilesScannedAhead) {
  constexpr std::uint64_t kFirstSeed = 5000000;
  constexpr int kCases = 30;
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r", "\r\r"};
  for (int i = 0; i < kCases; ++i) {
    const std::uint64_t seed = kFirstSeed + static_cast<std::uint64_t>(i);
    Generator generator(seed);
    Case c = generator.MakeCase();
    if (c.rename_list.empty()) c.rename_list = {"graphs.pas", "o"};
    const std::size_t target = 20000 + static_cast<std::size_t>(generator.Below(180000));
    std::string bytes;
    while (bytes.size() < target) {
      const int kind = generator.Below(100);
      bytes += kind == 0 ? generator.Line(c, 30000) : kind < 3 ? generator.RepeatedLine(c) : generator.Line(c, generator.Below(14));
      bytes += generator.Pick(kEnds);
    }
    const std::string expected = literal::RewriteFile(bytes, c.prefix, c.file_name, c.rename_list);
    // Every third case with the compact automaton as well.
    const std::string written = RewriteAllJoined(c, bytes, i % 3 == 2 ? testing::CompactLimits() : AutomatonLimits());
    if (written != expected) {
      const Lines expected_lines = literal::SplitLines(expected);
      const Lines written_lines = literal::SplitLines(written);
      std::size_t line = 0;
      while (line < expected_lines.size() && line < written_lines.size() && expected_lines[line] == written_lines[line])
        ++line;
      FAIL() << "seed " << seed << "\n  prefix " << Escaped(c.prefix) << "\n  file name " << Escaped(c.file_name)
             << "\n  rename list " << Describe(c.rename_list) << "\n  source " << Escaped(bytes)
             << "\n  first differing line " << line << "\n  literal "
             << Escaped(line < expected_lines.size() ? expected_lines[line] : "(none)") << "\n  optimised "
             << Escaped(line < written_lines.size() ? written_lines[line] : "(none)");
    }
  }
}

// Lines longer than several pieces of the scan ahead, with a few names and
// mode keywords here and there, some at the borders of the pieces: a line's
// result is gathered from every piece it spans.
TEST(RewriteDifferentialTest, LinesAcrossSeveralPieces) {
  constexpr std::uint64_t kFirstSeed = 7000000;
  constexpr int kCases = 16;
  constexpr std::size_t kPiece = 32768;
  static const char* const kWords[] = {"Graphs", "graphs.", "uses ", "var", "begin", "tools.", "Tools"};
  const Lines rename_list = {"graphs.pas", "tools.pas"};
  for (int i = 0; i < kCases; ++i) {
    const std::uint64_t seed = kFirstSeed + static_cast<std::uint64_t>(i);
    Generator generator(seed);
    std::string bytes;
    for (int line = 0; line < 4; ++line) {
      bytes += generator.Chance(50) ? "x\n" : "graphs\n";
      const std::size_t start = bytes.size();
      std::string text(4 * kPiece + static_cast<std::size_t>(generator.Below(static_cast<int>(kPiece))), 'x');
      // Now and then a word near the start, and words across the next
      // borders of the pieces: a word of each piece may be its first hit.
      if (generator.Chance(70)) {
        const std::string word = generator.Pick(kWords);
        text.replace(static_cast<std::size_t>(generator.Below(100)), word.size(), word);
      }
      const std::size_t first_border = kPiece * (start / kPiece + 1);
      for (std::size_t border = first_border; border < first_border + 3 * kPiece; border += kPiece) {
        if (!generator.Chance(70)) continue;
        const std::string word = generator.Pick(kWords);
        const std::size_t at = border - start - static_cast<std::size_t>(generator.Below(static_cast<int>(word.size())));
        if (at > 100) text.replace(at, word.size(), word);
      }
      bytes += text;
      bytes += "\r\n";
    }
    const Case c{"kol", "unit.pas", rename_list, {}};
    ASSERT_TRUE(RewriteAllJoined(c, bytes) == literal::RewriteFile(bytes, "kol", "unit.pas", rename_list))
        << "seed " << seed;
  }
}

// Lines longer than several pieces of the scan ahead: in the header, in the
// body, and turning from the body to the header far into the line, where
// the pieces scanned in the body lack the header names.
TEST(RewriteDifferentialTest, LinesLongerThanSeveralPiecesFromTheirHits) {
  struct LongLineCase {
    const char* name;
    const char* before;  // the lines before the long one
    const char* start;   // the long line's start
    const char* piece;   // repeated to fill it
    const char* far_in;  // put in some 70 KB into it
    Lines rename_list;
  };
  const LongLineCase cases[] = {
      {"header, a name the prefix holds", "", "uses ", "ol.Ol ol.x kolol OL; xol.ol(ol) ", "", {"ol.pas"}},
      {"header, names and qualified names", "", "uses ", "Graphs, x.Graphs.y Tools. ", "", {"graphs.pas", "tools.pas"}},
      {"body, qualified names", "var\n", "x := ", "Graphs.Count + Tools.y; ", "", {"graphs.pas", "tools.pas"}},
      {"body turning to the header", "var\n", "x := ", "Graphs.Count Graphs ", " uses ", {"graphs.pas"}},
      {"body turning to the header, its names far in", "var\n", "x := ", "x.y z ", " uses Graphs, graphs.x ",
       {"graphs.pas"}},
      {"body, a keyword breaking nothing", "begin\n", "", "graphs.x graphs ", " begin ", {"graphs.pas"}},
  };
  for (const LongLineCase& test : cases) {
    std::string line = test.start;
    while (line.size() < 160000) line += test.piece;
    line.insert(70000, test.far_in);
    for (const char* end : {"\r\n", "\n"}) {
      const std::string bytes = std::string(test.before) + line + end + "Graphs.x" + end;
      const Case c{"kol", "unit.pas", test.rename_list, {}};
      ASSERT_TRUE(RewriteAllJoined(c, bytes) == literal::RewriteFile(bytes, "kol", "unit.pas", test.rename_list))
          << test.name;
    }
  }
}

// A line built straight from its hits, as the file's loop hands one over
// (its hits scanned ahead, the roles or-ed), short, just fitting the room
// that an output gives a line, one byte over it, and far over it: the
// longer ones are built apart and then put whole.
TEST(RewriteDifferentialTest, LinesFromTheirHitsBeyondTheOutputsRoom) {
  const Lines rename_list = {"graphs.pas", "Tools.pas"};
  const RewriteRules rules("kol", rename_list);
  for (const std::size_t padding : {std::size_t{10}, LineSink::kMostRoom - 52, LineSink::kMostRoom - 51, std::size_t{70000}}) {
    const std::string line = "begin Graphs.Paint; " + std::string(padding, 'x') + " tools.Run(graphs.Max);";
    std::vector<PatternAutomaton::Hit> hits(line.size());
    std::uint32_t state = 0;
    const std::size_t count = rules.automaton().ScanAhead(line, &state, hits.data(), true);
    unsigned roles = 0;
    for (std::size_t i = 0; i < count; ++i) roles |= rules.HitRoles(hits[i]);
    LineRewriter rewriter(rules);
    rewriter.StartFile("unit.pas");
    testing::StringSink sink;
    ASSERT_TRUE(rewriter.RewriteFromHits(line, LineRewriter::LineHits{hits.data(), count, 0, roles}, sink))
        << "padding " << padding;
    EXPECT_TRUE(sink.bytes == literal::RewriteFile(line, "kol", "unit.pas", rename_list)) << "padding " << padding;
    EXPECT_EQ(sink.bytes.size(), line.size() + 3 * 3 + 2) << "padding " << padding;
  }
}

// Files where nearly every byte belongs to a name or a mode keyword, so that
// wherever the scan ahead cuts the bytes it cuts through one of them.
TEST(RewriteDifferentialTest, WholeFilesCutThroughNames) {
  constexpr std::uint64_t kFirstSeed = 6000000;
  constexpr int kCases = 20;
  static const char* const kLines[] = {"uses Abcdefghij", "begin abcdefghij.x", "abcdefghij.", "uses", "begin",
                                       "resourcestring ABCDEFGHIJ"};
  const Lines rename_list = {"abcdefghij.pas", "other.pas"};
  for (int i = 0; i < kCases; ++i) {
    const std::uint64_t seed = kFirstSeed + static_cast<std::uint64_t>(i);
    Generator generator(seed);
    std::string bytes;
    while (bytes.size() < 150000) {
      bytes += generator.Pick(kLines);
      bytes += generator.Chance(50) ? "\r\n" : "\n";
    }
    const Case c{"kol", "unit.pas", rename_list, {}};
    ASSERT_TRUE(RewriteAllJoined(c, bytes) == literal::RewriteFile(bytes, "kol", "unit.pas", rename_list))
        << "seed " << seed;
  }
}

// ModifyFile on disk: line ends of every kind, the sizes around the read
// requests, a missing last line end, and the rewriting on the way.
class ModifyFileDifferentialTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory(folder() / "portedlib");
  }
};

TEST_F(ModifyFileDifferentialTest, GeneratedSources) {
  constexpr std::uint64_t kFirstSeed = 4000000;
  constexpr int kCases = 300;
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r", "\r\r", "\r\n\r\n"};
  for (int i = 0; i < kCases; ++i) {
    const std::uint64_t seed = kFirstSeed + static_cast<std::uint64_t>(i);
    Generator generator(seed);
    Case c = generator.MakeCase();
    const std::size_t target = generator.Chance(20) ? 0 : static_cast<std::size_t>(generator.Pick({100, 1023, 1024, 1025, 2047, 2048, 3072, 3073, 7000, 12000}));
    std::string bytes;
    while (bytes.size() < target) {
      bytes += generator.Line(c, generator.Below(12));
      if (generator.Chance(95)) bytes += generator.Pick(kEnds);
    }
    if (generator.Chance(50) && bytes.size() > target) bytes.resize(target);
    const std::string name = c.file_name.find('\\') == std::string::npos ? c.file_name : "delphidef.inc";
    WriteFile(name, bytes);
    const bool renamed = generator.Chance(50) && c.prefix.size() > 0;
    const std::string output = "portedlib/" + (renamed ? c.prefix + name : name);
    ModifyFile(RewriteRules(c.prefix, c.rename_list), FileJob{name, output});
    const std::string written = ReadFile(output);
    const std::string expected = literal::RewriteFile(bytes, c.prefix, name, c.rename_list);
    ASSERT_EQ(written, expected) << "seed " << seed << " source " << Escaped(bytes);
    std::filesystem::remove_all(folder() / "portedlib");
    std::filesystem::create_directory(folder() / "portedlib");
  }
}

// One RewriteRules for all the files of a run, as the driver uses it: each
// file must come out as if it were the only one. The first file of a group
// ends in the body (or inside a long line scanned ahead), the next starts
// with a header name; "delphidef.inc" comes between others.
TEST_F(ModifyFileDifferentialTest, RulesServeManyFiles) {
  constexpr std::uint64_t kFirstSeed = 4100000;
  constexpr int kCases = 30;
  static const char* const kEnds[] = {"\r\n", "\n", "\r"};
  for (int i = 0; i < kCases; ++i) {
    const std::uint64_t seed = kFirstSeed + static_cast<std::uint64_t>(i);
    Generator generator(seed);
    Case c = generator.MakeCase();
    c.rename_list.push_back("graphs.pas");
    const RewriteRules rules(c.prefix, c.rename_list);
    const std::string names[] = {"a.pas", "b.pas", "delphidef.inc", "c.pas", "d.pas"};
    for (const std::string& name : names) {
      // No mode keyword before the name: only a fresh header mode prefixes it.
      std::string bytes = "graphs, {$define asm_version}\r\n";
      const std::size_t target = static_cast<std::size_t>(generator.Pick({0, 500, 3000, 40000}));
      while (bytes.size() < target) {
        bytes += generator.Line(c, generator.Below(12));
        bytes += generator.Pick(kEnds);
      }
      bytes += generator.Chance(50) ? "var x;\r\n" : "begin graphs.x; " + std::string(40000, 'g') + "raphs.";
      WriteFile(name, bytes);
      const bool rename = generator.Chance(50);
      const std::string output = "portedlib/" + (rename ? c.prefix + name : name);
      ModifyFile(rules, FileJob{name, output});
      const std::string written = ReadFile(output);
      ASSERT_EQ(written, literal::RewriteFile(bytes, c.prefix, name, c.rename_list))
          << "seed " << seed << " file " << name;
    }
    std::filesystem::remove_all(folder() / "portedlib");
    std::filesystem::create_directory(folder() / "portedlib");
  }
}

}  // namespace
}  // namespace vandrel
