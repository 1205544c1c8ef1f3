// What inserting the prefix before a search name can do to the rest of a
// line, worked out once per name before the first file: it decides whether
// a line can be built straight from the places of its hits, and whether a
// line must be scanned again after a replacement.
//
// After the insertion the line reads X + prefix + name + Y, where X and Y
// are as before. An occurrence that the insertion makes must overlap the
// prefix; one that it breaks must span the place where the prefix went in.
// Whether the prefix can make a pattern next to the name is judged for any
// X and Y, from the prefix, the name and the patterns; a mode keyword can
// only be broken where the line holds it, so the answer lists the keywords
// that can be.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "rewrite/mode_words.h"
#include "rewrite/pattern_scanner.h"

namespace vandrel {

struct RescanCheck {
  bool makes_patterns = false;      // it can make some pattern
  bool overlaps_itself = false;     // two occurrences of the name can overlap
  ModeWordSet breakable_words = 0;  // bit i: it can break mode keyword i
};

// The checks of `names`, in their order, for the prefix `prefix`, where the
// scan looks for the mode keywords `words` (at most kModeWordCount of them)
// and the search names `names`, and `trie` holds exactly those patterns.
// Everything lowered.
std::vector<RescanCheck> WorkOutRescan(std::string_view prefix, std::span<const std::string_view> words,
                                       std::span<const std::string_view> names, const PatternTrie& trie);

}  // namespace vandrel
