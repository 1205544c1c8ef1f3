#include "rewrite/pattern_scanner.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "support/rewrite_lines.h"

namespace vandrel {
namespace {

using Hit = PatternAutomaton::Hit;

std::vector<int> Sorted(std::vector<int> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Every test runs on both forms of the automaton: the dense table, and the
// trie with its fail links that serves where the table would be large.
constexpr bool kForms[] = {false, true};

AutomatonLimits Limits(bool compact) {
  AutomatonLimits limits;
  if (compact) limits.most_dense_bytes = 0;
  return limits;
}

// The automaton of a trie in one form, with a result of its own.
struct Scanner {
  Scanner(const PatternTrie& trie, bool compact) : automaton(trie, Limits(compact)), found(automaton) {}
  PatternAutomaton automaton;
  FoundPatterns found;
};

TEST(PatternScannerTest, IdsAndLetterCase) {
  PatternTrie trie;
  EXPECT_EQ(trie.Add("uses"), 0);
  EXPECT_EQ(trie.Add("Graphs"), 1);
  EXPECT_EQ(trie.Add("GRAPHS"), 1);
  EXPECT_EQ(trie.Add(""), -1);
  EXPECT_EQ(trie.Add("graphs."), 2);
  EXPECT_EQ(trie.Add(std::string("\0\x1a\xe9", 3)), 3);
  for (const bool compact : kForms) {
    Scanner scanner(trie, compact);
    EXPECT_EQ(testing::IsDense(scanner.automaton), !compact);
    FoundPatterns& found = scanner.found;
    EXPECT_EQ(Sorted(found.Scan("USES kolgraphs;")), (std::vector<int>{0, 1}));
    EXPECT_TRUE(found.Found(1));
    EXPECT_FALSE(found.Found(2));
    // Bytes from 128 up are not letters: \xc9 is not \xe9 in upper case.
    EXPECT_EQ(Sorted(found.Scan(std::string("x\0\x1a\xc9 \0\x1a\xe9 Graphs.", 16))), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(found.Scan("").empty());
    EXPECT_FALSE(found.Found(1));
  }
}

// Patterns that are suffixes and prefixes of each other, over a small
// alphabet, against a plain search for each pattern.
TEST(PatternScannerTest, MatchesPlainSearch) {
  std::mt19937_64 random(7);
  const std::string letters = "aAbB.k";
  auto word = [&](int max_length) {
    std::string w;
    for (int n = 1 + static_cast<int>(random() % static_cast<unsigned>(max_length)); n > 0; --n)
      w += letters[random() % letters.size()];
    return w;
  };
  for (int round = 0; round < 300; ++round) {
    PatternTrie trie;
    std::vector<std::string> patterns;
    for (int i = static_cast<int>(random() % 12); i >= 0; --i) {
      std::string pattern = word(5);
      if (trie.Add(pattern) == static_cast<int>(patterns.size())) patterns.push_back(LowerAscii(pattern));
    }
    Scanner dense(trie, false);
    Scanner compact(trie, true);
    for (int text_round = 0; text_round < 20; ++text_round) {
      const std::string text = word(40);
      std::vector<int> expected;
      for (std::size_t id = 0; id < patterns.size(); ++id)
        if (LowerAscii(text).find(patterns[id]) != std::string::npos) expected.push_back(static_cast<int>(id));
      ASSERT_EQ(Sorted(dense.found.Scan(text)), expected) << "round " << round << " text " << text;
      ASSERT_EQ(Sorted(compact.found.Scan(text)), expected) << "compact, round " << round << " text " << text;
    }
  }
}

// Tens of thousands of trie nodes; Scan() and ScanAhead() against a plain
// search for each pattern.
TEST(PatternScannerTest, ManyPatterns) {
  std::mt19937_64 random(5);
  PatternTrie trie;
  std::vector<std::string> patterns;
  std::size_t bytes = 0;
  while (bytes < 100000) {
    std::string pattern;
    for (int n = 6 + static_cast<int>(random() % 6); n > 0; --n) pattern += "abcdefAB"[random() % 8];
    if (trie.Add(pattern) == static_cast<int>(patterns.size())) patterns.push_back(LowerAscii(pattern));
    bytes += pattern.size();
  }
  for (int round = 0; round < 4; ++round) {
    Scanner scanner(trie, round % 2 == 1);
    std::string text;
    for (int n = 0; n < 12000; ++n) text += "abcdefAB\n"[random() % 9];
    const std::string lowered = LowerAscii(text);
    std::vector<int> expected;
    for (std::size_t id = 0; id < patterns.size(); ++id)
      if (lowered.find(patterns[id]) != std::string::npos) expected.push_back(static_cast<int>(id));
    EXPECT_EQ(Sorted(scanner.found.Scan(text)), expected) << round;
    std::vector<Hit> hits(text.size());
    std::uint32_t state = 0;
    const std::size_t count = scanner.automaton.ScanAhead(text, &state, hits.data());
    scanner.found.Begin();
    for (std::size_t i = 0; i < count; ++i) scanner.found.Add(hits[i]);
    EXPECT_EQ(Sorted(scanner.found.found()), expected) << round;
  }
}

// A pattern across every border of the parts that ScanAhead splits a piece
// into, at every place, in pieces of fixed and of other sizes: found once,
// with the offset of its last byte.
TEST(PatternScannerTest, ScanAheadFindsPatternsAcrossPartBorders) {
  PatternTrie trie;
  const int id = trie.Add("abcdefg");
  ASSERT_EQ(trie.Add("x"), 1);
  for (const bool compact : kForms)
  for (const std::size_t size : {std::size_t{32768}, std::size_t{20000}, std::size_t{9001}}) {
    Scanner scanner(trie, compact);
    const std::size_t part = size / 8;
    std::vector<Hit> hits(size);
    for (std::size_t border = part; border < size; border += part) {
      for (std::size_t back = 0; back <= 7; ++back) {
        std::string text(size, 'z');
        text.replace(border - back, 7, "abCdefg");
        std::uint32_t state = 0;
        const std::size_t count = scanner.automaton.ScanAhead(text, &state, hits.data());
        ASSERT_EQ(count, 1u) << size << " " << border << " " << back;
        EXPECT_EQ(hits[0].offset(), border - back + 6) << size << " " << border << " " << back;
        scanner.found.Begin();
        scanner.found.Add(hits[0]);
        EXPECT_TRUE(scanner.found.Found(id));
      }
    }
  }
}

// ScanAhead over a text cut into pieces, then the hits of each line: the
// same ids as Scan() over that line, whatever the pieces and the parts that
// ScanAhead splits a piece into (patterns of up to 7 bytes span the parts'
// borders often).
TEST(PatternScannerTest, ScanAheadMatchesScanPerLine) {
  std::mt19937_64 random(11);
  const std::string letters = "aAbB.k\r\n ";
  for (int round = 0; round < 200; ++round) {
    PatternTrie trie;
    for (int i = static_cast<int>(random() % 10); i >= 0; --i) {
      std::string pattern;
      for (int n = 1 + static_cast<int>(random() % 7); n > 0; --n) pattern += "aAbB.k "[random() % 7];
      trie.Add(pattern);
    }
    // The hits of one form, the plain scan of the other.
    const bool compact = round % 2 == 1;
    Scanner ahead(trie, compact);
    Scanner plain(trie, !compact);
    std::string text;
    const std::size_t size = random() % 3 == 0 ? random() % 100 : 4000 + random() % 90000;
    while (text.size() < size) text += letters[random() % letters.size()];
    std::vector<Hit> hits(text.size() + 1);
    std::size_t count = 0;
    std::uint32_t state = 0;
    for (std::size_t at = 0; at < text.size();) {
      // Pieces of 32 KiB, as the rewriting takes, have parts at fixed
      // distances; other sizes split as they come.
      const std::size_t want = random() % 3 == 0 ? 32768 : 1 + static_cast<std::size_t>(random() % 20000);
      const std::size_t piece = std::min(text.size() - at, want);
      const std::size_t got =
          ahead.automaton.ScanAhead(std::string_view(text).substr(at, piece), &state, hits.data() + count);
      for (std::size_t i = count; i < count + got; ++i) hits[i].bits += static_cast<std::uint64_t>(at) << 32;
      count += got;
      at += piece;
    }
    std::size_t next = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      ahead.found.Begin();
      while (next < count && hits[next].offset() < end) ahead.found.Add(hits[next++]);
      const std::string_view line = std::string_view(text).substr(start, end - start);
      ASSERT_EQ(Sorted(ahead.found.found()), Sorted(plain.found.Scan(line))) << "round " << round << " line at " << start;
      start = end + 1;
    }
    EXPECT_EQ(next, count);
  }
}

// Patterns left out of ScanAhead: its hits are exactly the places where
// some other pattern ends (each with the output state of a plain step by
// step scan), in pieces of every kind, in both forms; Scan() still finds
// every pattern. The sets mix left-out patterns with longer and shorter
// ones that end at the same place ("graphs" inside "kolgraphs", "s" at the
// end of both) and with the same pattern and a "." after it.
TEST(PatternScannerTest, ScanAheadLeavesOutWhatItIsTold) {
  struct Case {
    std::vector<std::string> kept;
    std::vector<std::string> left_out;
  };
  const Case cases[] = {
      {{"graphs.", "var"}, {"graphs"}},
      {{"s", "var"}, {"graphs", "tools"}},
      {{"kolgraphs"}, {"graphs", "ol"}},
      {{"a."}, {"a", "aa", "aaa"}},
      {{}, {"ab", "b"}},
      {{"ab", "b"}, {}},
  };
  std::mt19937_64 random(23);
  for (const Case& c : cases) {
    PatternTrie trie;
    std::vector<std::string> patterns;  // by id
    std::string letters = "\n ";
    for (const std::string& pattern : c.kept) patterns.push_back(pattern), trie.Add(pattern);
    for (const std::string& pattern : c.left_out) patterns.push_back(pattern), trie.LeaveOutOfScanAhead(trie.Add(pattern));
    for (const std::string& pattern : patterns) letters += pattern;
    for (const bool compact : kForms) {
      Scanner scanner(trie, compact);
      const PatternAutomaton& automaton = scanner.automaton;
      std::string text;
      const std::size_t size = 20000 + random() % 60000;
      while (text.size() < size) text += letters[random() % letters.size()];
      // The plain scan: every byte, with its state.
      std::vector<std::pair<std::size_t, std::size_t>> expected;
      automaton.WithKind([&](const auto& kind) {
        std::uint32_t state = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
          state = kind.Step(state, static_cast<unsigned char>(text[i]));
          if (!kind.IsOutput(state)) continue;
          bool kept = false;
          automaton.ForEachPatternOf(kind.OutputIndex(state), [&](int id) { kept = kept || trie.Reported(id); });
          if (kept) expected.emplace_back(i, kind.OutputIndex(state));
        }
      });
      std::vector<Hit> hits(text.size());
      std::vector<std::pair<std::size_t, std::size_t>> got;
      std::uint32_t state = 0;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t want = random() % 2 == 0 ? 32768 : 1 + static_cast<std::size_t>(random() % 20000);
        const std::size_t piece = std::min(text.size() - at, want);
        const std::size_t count = automaton.ScanAhead(std::string_view(text).substr(at, piece), &state, hits.data());
        for (std::size_t i = 0; i < count; ++i) got.emplace_back(at + hits[i].offset(), hits[i].output());
        at += piece;
      }
      ASSERT_EQ(got, expected) << c.kept.size() << " kept, " << c.left_out.size() << " left out, compact " << compact;
      std::vector<int> all;
      for (std::size_t id = 0; id < patterns.size(); ++id)
        if (text.find(patterns[id]) != std::string::npos) all.push_back(static_cast<int>(id));
      EXPECT_EQ(Sorted(scanner.found.Scan(text)), all);
    }
  }
}

}  // namespace
}  // namespace vandrel
