// Finds which of a fixed set of patterns occur in a text, in one pass over
// the text whatever the number of patterns (an Aho-Corasick automaton).
// Patterns and text are compared after LowerAscii, byte for byte; every
// other byte, 0, 26, CR, LF and 128 and up included, stands for itself.
//
// Three pieces: PatternTrie (pattern_trie.h) collects the patterns;
// PatternAutomaton is made from it once and never changes, so any number of
// threads scan with it at once; FoundPatterns is one thread's result of a
// search, the set of pattern ids that a text holds.
//
// The automaton is of one of two kinds, chosen when it is built: a dense
// table (dense_automaton.h) while that table is small; for a rename list
// whose table would be large the trie with its fail links
// (compact_automaton.h), which takes a few bytes per pattern byte. Its sizes
// are worked out before anything large is allocated, and a build that would
// not fit the given limits fails with EOutOfMemory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "rewrite/compact_automaton.h"
#include "rewrite/dense_automaton.h"
#include "rewrite/pattern_trie.h"

namespace vandrel {

class PatternAutomaton {
 public:
  using Hit = AutomatonHit;

  explicit PatternAutomaton(PatternTrie trie, const AutomatonLimits& limits = AutomatonLimits());
  // The compact kind keeps the automaton's trie.
  PatternAutomaton(const PatternAutomaton&) = delete;
  PatternAutomaton& operator=(const PatternAutomaton&) = delete;

  // The patterns, for callers that reason about which of them a text could
  // contain.
  const PatternTrie& trie() const { return trie_; }
  int pattern_count() const { return trie_.pattern_count(); }
  std::size_t pattern_length(int id) const { return trie_.pattern_length(id); }
  // Whether some pattern holds a CR or an LF byte.
  bool SpansLineEnds() const { return trie_.ByteUsed('\r') || trie_.ByteUsed('\n'); }

  // Returns use(kind) for the automaton's kind, a DenseAutomaton or a
  // CompactAutomaton (an AutomatonKind either way): a loop over bytes is
  // compiled for each kind and picks one per call, not per byte.
  template <class Use>
  decltype(auto) WithKind(Use&& use) const {
    if (const auto* dense = std::get_if<DenseAutomaton>(&kind_)) return use(*dense);
    return use(std::get<CompactAutomaton>(kind_));
  }

  // Records the hits of `bytes` (fewer than 2^32 of them) into `hits`, which
  // has room for bytes.size() hits, in offset order, and returns their
  // number. Unless `with_left_out` is set, a hit where only patterns end
  // that are left out of it (PatternTrie::LeaveOutOfScanAhead) is not
  // recorded; Scan() still finds those patterns. The bytes are one piece of
  // a longer text: `*state` carries the automaton from one piece to the next
  // (start with 0). A pattern that contains neither CR nor LF never spans a
  // line end, so the hits of a line can be told from their offsets.
  std::size_t ScanAhead(std::string_view bytes, std::uint32_t* state, Hit* hits, bool with_left_out = false) const {
    return WithKind([&](const auto& kind) { return kind.ScanAhead(bytes, state, hits, with_left_out); });
  }

  // The states where patterns end are numbered 0 .. output_count() - 1 (a
  // hit carries the number): a caller can keep what it needs to know of
  // each.
  std::size_t output_count() const { return output_first_.size(); }
  // Calls `visit(id)` for every pattern that ends in output state `index`,
  // longest first.
  template <class Visit>
  void ForEachPatternOf(std::size_t index, Visit&& visit) const {
    for (int id = output_first_[index]; id >= 0; id = chain_next_[static_cast<std::size_t>(id)]) visit(id);
  }
  int FirstPatternOf(std::size_t index) const { return output_first_[index]; }
  int NextPatternOf(int id) const { return chain_next_[static_cast<std::size_t>(id)]; }

 private:
  using Kind = std::variant<DenseAutomaton, CompactAutomaton>;
  // Checks the sizes, links the trie, and builds the kind that fits, with
  // the output chains.
  Kind Build(const AutomatonLimits& limits);
  // The output chain of output state `index`, at trie node `node`.
  void ChainOutput(const TrieLinks& links, std::size_t node, std::size_t index);

  PatternTrie trie_;
  // Per output state, the longest pattern that ends there; per pattern, the
  // next shorter one that ends where it does, or -1.
  std::vector<int> output_first_;
  std::vector<int> chain_next_;
  Kind kind_;
};

// The patterns found in one text, or in the hits of one: a thread's own.
class FoundPatterns {
 public:
  explicit FoundPatterns(const PatternAutomaton& automaton);

  // Searches `text`; the result is the ids of the patterns that occur in it,
  // each once, in no particular order.
  const std::vector<int>& Scan(std::string_view text);

  // Starts an empty result; Add(hit) puts the patterns of a hit into it.
  void Begin();
  void Add(const PatternAutomaton::Hit& hit) { AddOutput(hit.output()); }
  void Add(const PatternAutomaton::Hit* hits, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) AddOutput(hits[i].output());
  }

  const std::vector<int>& found() const { return found_; }
  bool Found(int id) const { return seen_[static_cast<std::size_t>(id)] == result_number_; }

 private:
  // Every pattern on the chain of the output state. The same state again,
  // as in a line full of one name, costs one look.
  void AddOutput(std::size_t index) {
    if (output_seen_[index] != result_number_) AddNewOutput(index);
  }
  void AddNewOutput(std::size_t index);

  const PatternAutomaton& automaton_;
  std::vector<std::uint32_t> seen_;         // per pattern: the result it is in
  std::vector<std::uint32_t> output_seen_;  // per output state: the result it was added to
  std::uint32_t result_number_ = 0;
  std::vector<int> found_;
  // The hits of a piece of a long text, made when one comes.
  std::unique_ptr<PatternAutomaton::Hit[]> hits_;
};

}  // namespace vandrel
