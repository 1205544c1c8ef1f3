#include "rewrite/rescan_analysis.h"

#include <algorithm>
#include <cstddef>

namespace vandrel {

namespace {

bool AgreeOnCommonLength(std::string_view a, std::string_view b) {
  const std::size_t size = std::min(a.size(), b.size());
  return a.substr(0, size) == b.substr(0, size);
}

// Whether some proper start of `name` is also its end, so that two
// occurrences can overlap: the border of the whole name, found in linear
// time as the failure function of a string search finds it.
bool OverlapsItself(std::string_view name) {
  if (name.size() < 2) return false;
  std::vector<std::size_t> border(name.size(), 0);
  for (std::size_t i = 1; i < name.size(); ++i) {
    std::size_t k = border[i - 1];
    while (k > 0 && name[i] != name[k]) k = border[k - 1];
    border[i] = name[i] == name[k] ? k + 1 : 0;
  }
  return border.back() > 0;
}

// What the patterns tell about a pattern that starts before the prefix (in
// X): whether some pattern ends in a start of the prefix, and what follows
// the prefix where a pattern holds it after something else.
struct PrefixFollowers {
  bool start_ends_a_pattern = false;
  std::vector<std::string_view> followers;
};

void AddPrefixFollowers(std::string_view prefix, std::span<const std::string_view> patterns, PrefixFollowers* found) {
  const char first = prefix[0];
  for (const std::string_view pattern : patterns) {
    // Both tests need the prefix's first byte somewhere after the pattern's
    // first byte; most patterns have none.
    if (pattern.size() < 2 || pattern.find(first, 1) == std::string_view::npos) continue;
    // A pattern that begins before the prefix and ends inside it (ending
    // with all of it is a case of the next test).
    for (std::size_t t = 1; t < prefix.size() && t < pattern.size(); ++t)
      if (pattern.ends_with(prefix.substr(0, t))) found->start_ends_a_pattern = true;
    // A pattern that holds all of the prefix after something else.
    for (std::size_t i = pattern.find(prefix, 1); i != std::string_view::npos; i = pattern.find(prefix, i + 1))
      found->followers.push_back(pattern.substr(i + prefix.size()));
  }
}

ModeWordSet BreakableWords(std::span<const std::string_view> words, std::string_view name) {
  // A keyword that spans the insertion point: a part of it before, the rest
  // agreeing with what follows (the name, then Y).
  ModeWordSet breakable = 0;
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t a = 1; a < words[i].size(); ++a)
      if (AgreeOnCommonLength(words[i].substr(a), name)) breakable |= ModeWordBit(i);
  return breakable;
}

bool MakesPatterns(std::string_view prefix, std::string_view name, const PrefixFollowers& before,
                   const PatternTrie& trie) {
  // A pattern that starts in X: it ends inside the prefix, or holds the
  // prefix and agrees with the name after it.
  if (before.start_ends_a_pattern) return true;
  for (const std::string_view rest : before.followers)
    if (AgreeOnCommonLength(rest, name)) return true;
  // A pattern that starts inside the prefix: the trie walked along the rest
  // of the prefix and the name meets a pattern's end, or does not fall off.
  for (std::size_t s = 0; s < prefix.size(); ++s) {
    int node = 0;
    for (const std::string_view part : {prefix.substr(s), name}) {
      for (std::size_t i = 0; i < part.size() && node >= 0; ++i) {
        node = trie.Child(node, static_cast<unsigned char>(part[i]));
        if (node >= 0 && trie.PatternAt(node) >= 0) return true;
      }
    }
    if (node >= 0) return true;
  }
  return false;
}

}  // namespace

std::vector<RescanCheck> WorkOutRescan(std::string_view prefix, std::span<const std::string_view> words,
                                       std::span<const std::string_view> names, const PatternTrie& trie) {
  PrefixFollowers before;
  if (!prefix.empty()) {
    AddPrefixFollowers(prefix, words, &before);
    AddPrefixFollowers(prefix, names, &before);
  }
  std::vector<RescanCheck> checks(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    RescanCheck& check = checks[i];
    check.overlaps_itself = OverlapsItself(names[i]);
    // With no prefix the lowered line stays as it was.
    if (prefix.empty()) continue;
    check.breakable_words = BreakableWords(words, names[i]);
    check.makes_patterns = MakesPatterns(prefix, names[i], before, trie);
  }
  return checks;
}

}  // namespace vandrel
