// The automaton as the trie with its fail links, for rename lists whose
// dense table would be large: a few bytes per pattern byte. A state is a
// trie node; a step follows the fail links until a child on the byte is
// found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "rewrite/pattern_trie.h"

namespace vandrel {

class CompactAutomaton {
 public:
  // Keeps `trie`, which must outlive it, and takes the fail links of
  // `links`; calls `number(node, index)` for every node where a pattern
  // ends, with the number of its output state.
  template <class Number>
  CompactAutomaton(const PatternTrie& trie, TrieLinks& links, Number&& number)
      : trie_(&trie), fail_(std::move(links.fail)) {
    const std::size_t nodes = trie.node_count();
    output_index_.assign(nodes, -1);
    scan_keeps_.assign(nodes, 0);
    std::size_t next = 0;
    for (std::size_t n = 0; n < nodes; ++n) {
      if (links.Plain(trie, n)) continue;
      output_index_[n] = static_cast<int>(next);
      scan_keeps_[n] = links.silent[n] == 0 ? 1 : 0;
      number(n, next++);
    }
  }

  std::uint32_t Step(std::uint32_t node, unsigned char byte) const;
  bool IsOutput(std::uint32_t state) const { return output_index_[state] >= 0; }
  std::size_t OutputIndex(std::uint32_t state) const { return static_cast<std::size_t>(output_index_[state]); }
  std::size_t ScanAhead(std::string_view bytes, std::uint32_t* state, AutomatonHit* hits, bool with_left_out) const;

 private:
  const PatternTrie* trie_;
  std::vector<int> fail_;
  std::vector<int> output_index_;          // per node, -1 where no pattern ends
  std::vector<unsigned char> scan_keeps_;  // 1 where ScanAhead keeps the hit
};

static_assert(AutomatonKind<CompactAutomaton>);

}  // namespace vandrel
