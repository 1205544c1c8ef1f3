#include "rewrite/rescan_analysis.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// The keywords of these cases: the rewriting's seven, as a list of the
// test's own, so that the answers below do not change with the table.
constexpr std::string_view kWords[] = {"uses", "unit ", "var", "const", "resourcestring", "begin", "end of uses"};

// The set of the keywords of kWords given by their texts.
ModeWordSet Words(std::initializer_list<std::string_view> texts) {
  ModeWordSet words = 0;
  for (const std::string_view text : texts) {
    const auto* found = std::find(std::begin(kWords), std::end(kWords), text);
    if (found == std::end(kWords)) ADD_FAILURE() << "no keyword " << text;
    else words |= ModeWordBit(static_cast<std::size_t>(found - std::begin(kWords)));
  }
  return words;
}

// The checks of `names`, where the patterns are kWords and `names`.
std::vector<RescanCheck> Checks(std::string_view prefix, const std::vector<std::string_view>& names) {
  PatternTrie trie;
  for (const std::string_view word : kWords) trie.Add(word);
  for (const std::string_view name : names) trie.Add(name);
  return WorkOutRescan(prefix, kWords, names, trie);
}

TEST(RescanAnalysisTest, WhatThePrefixCanDoNextToAName) {
  static const struct {
    const char* prefix;
    std::vector<std::string_view> names;  // the first is judged
    bool makes_patterns;
    bool overlaps_itself;
    ModeWordSet breakable_words;
  } cases[] = {
      // Nothing in the patterns starts with a byte of the prefix;
      // "resourcestrin" + "kol" + "g..." breaks a keyword.
      {"kol", {"graphs", "graphs."}, false, false, Words({"resourcestring"})},
      // "v" + "kol" + "ar." is no "var" any more.
      {"kol", {"ar.", "graphs"}, false, false, Words({"var"})},
      // A pattern ends with all of the prefix ...
      {"kol", {"forms", "xkol"}, true, false, 0},
      // ... or with a start of it ...
      {"kol", {"forms", "xk"}, true, false, 0},
      // ... or holds it, and then what agrees with the name, or not.
      {"kol", {"forms", "xkolfo"}, true, false, 0},
      {"kol", {"forms", "xkolfa"}, false, false, 0},
      // A pattern that starts inside the prefix and goes on past the name.
      {"kol", {"forms", "olformsx"}, true, false, 0},
      // A pattern that the prefix's end and the name make: "ol" + "ol".
      {"kol", {"ol"}, true, false, 0},
      // A mode keyword made: "va" + "r" is "var"; and broken.
      {"va", {"r"}, true, false, Words({"var", "resourcestring"})},
      // ... and "c" + "on" + "st" is "const".
      {"on", {"st", "x"}, true, false, Words({"uses", "const", "resourcestring", "end of uses"})},
      // Names that overlap themselves, and one that does not.
      {"kol", {"aa"}, false, true, 0},
      {"kol", {"aba"}, false, true, 0},
      {"kol", {"ab"}, false, false, 0},
      // No prefix: nothing is made or broken, but a name still overlaps.
      {"", {"aa", "xkol", "ar."}, false, true, 0},
  };
  for (const auto& c : cases) {
    const RescanCheck check = Checks(c.prefix, c.names).front();
    EXPECT_EQ(check.makes_patterns, c.makes_patterns) << c.prefix << " " << c.names.front();
    EXPECT_EQ(check.overlaps_itself, c.overlaps_itself) << c.prefix << " " << c.names.front();
    EXPECT_EQ(check.breakable_words, c.breakable_words) << c.prefix << " " << c.names.front();
  }
}

// Every name gets its own check, in the order given.
TEST(RescanAnalysisTest, OneCheckPerNameInOrder) {
  const std::vector<RescanCheck> checks = Checks("kol", {"aa", "ar.", "ab"});
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_TRUE(checks[0].overlaps_itself);
  EXPECT_EQ(checks[1].breakable_words, Words({"var"}));
  EXPECT_FALSE(checks[2].overlaps_itself);
  EXPECT_EQ(checks[2].breakable_words, 0);
}

}  // namespace
}  // namespace vandrel
