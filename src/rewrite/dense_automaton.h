// The automaton as a dense table: a row per state, a column per class of
// bytes that the patterns tell apart (all other bytes share class 0,
// upper-case letters that of their lower-case twin). A state is the start
// of its row, so a step is one addition and one load.
//
// The rows of the states where no pattern ends come first (the root's at
// 0); those of the silent states (only patterns left out of ScanAhead end
// there) start at a power of two or later and end at a higher one, where
// the others where a pattern ends start. So one comparison of the states
// or-ed together tells whether any of several has a hit, with the silent
// ones or without.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rewrite/pattern_trie.h"

namespace vandrel {

class DenseAutomaton {
 public:
  // Whether the table for `trie` fits `limits`, beside the room that the
  // trie and its links take.
  static bool Fits(const PatternTrie& trie, const TrieLinks& links, const AutomatonLimits& limits);

  // Builds the table, and calls `number(node, index)` for every node of the
  // trie where a pattern ends, with the number of its output state.
  template <class Number>
  DenseAutomaton(const PatternTrie& trie, const TrieLinks& links, Number&& number) {
    const std::vector<std::uint32_t> row_of = Build(trie, links);
    for (std::size_t n = 0; n < row_of.size(); ++n)
      if (row_of[n] >= output_from_) number(n, OutputIndex(row_of[n]));
  }

  std::uint32_t Step(std::uint32_t state, unsigned char byte) const { return table_[state + class_of_[byte]]; }
  bool IsOutput(std::uint32_t state) const { return state >= output_from_; }
  std::size_t OutputIndex(std::uint32_t state) const { return (state - output_from_) >> row_shift_; }
  // Works on several parts of `bytes` at once, which is several times
  // faster than one.
  std::size_t ScanAhead(std::string_view bytes, std::uint32_t* state, AutomatonHit* hits, bool with_left_out) const;

 private:
  // Fills the table; the row of every node, as its state.
  std::vector<std::uint32_t> Build(const PatternTrie& trie, const TrieLinks& links);
  // The kept hits' states made their output states' numbers.
  void NumberOutputs(AutomatonHit* hits, std::size_t count) const;

  unsigned char class_of_[256] = {};
  unsigned row_shift_ = 0;  // rows are 2^row_shift_ classes wide
  std::vector<std::uint32_t> table_;
  // From output_from_ on the states where some pattern ends, a row each; of
  // them ScanAhead keeps the hits of those from kept_from_ on (the others
  // are silent).
  std::uint32_t output_from_ = 0;
  std::uint32_t kept_from_ = 0;
  std::uint32_t any_output_from_ = 0;  // a power of two, at most output_from_
  std::size_t longest_ = 0;            // the longest pattern
};

static_assert(AutomatonKind<DenseAutomaton>);

}  // namespace vandrel
