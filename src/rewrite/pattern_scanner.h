// Finds which of a fixed set of patterns occur in a text, in one pass over
// the text whatever the number of patterns (an Aho-Corasick automaton).
// Patterns and text are compared after LowerAscii, byte for byte; every
// other byte, 0, 26, CR, LF and 128 and up included, stands for itself.
//
// The result of a search is a set of pattern ids, held in the scanner: either
// from Scan() over one text, or built up by Begin() and Add(hit) from the
// hits that ScanAhead() recorded over a larger buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrel {

class PatternScanner {
 public:
  PatternScanner() { std::fill(std::begin(root_child_), std::end(root_child_), -1); }

  // Adds a pattern and returns its id, 0, 1, 2 ... in the order of first
  // addition. Patterns equal after LowerAscii get the same id; the empty
  // pattern is refused with -1 (it occurs nowhere, as PosOf has it). All
  // patterns must be added before the first search.
  int Add(std::string_view pattern);
  // Makes room for patterns of `bytes` bytes in all, so that adding them
  // does not move the trie.
  void Reserve(std::size_t bytes);
  // Adds the pattern that is the one ending at trie node `node` followed by
  // `more`, without walking the first part again; returns its id and its
  // node. Extend(0, pattern) is Add(pattern).
  std::pair<int, int> Extend(int node, std::string_view more);

  int pattern_count() const { return static_cast<int>(pattern_lengths_.size()); }
  // The length of the longest pattern, 0 when there is none.
  std::size_t longest() const { return longest_; }

  // Searches `text`; the result is the ids of the patterns that occur in it,
  // each once, in no particular order.
  const std::vector<int>& Scan(std::string_view text);

  // A place in the text where some pattern ends: the byte's offset from the
  // start of the scanned range, and the automaton's state after it.
  struct Hit {
    std::uint64_t bits;  // offset in the high half, state in the low half
    std::size_t offset() const { return static_cast<std::size_t>(bits >> 32); }
    std::uint32_t state() const { return static_cast<std::uint32_t>(bits); }
  };
  // Records the hits of `bytes` (fewer than 2^32 of them) into `hits`, which
  // has room for bytes.size() hits, in offset order, and returns their
  // number. The bytes are one piece of a longer text: `*state` carries the
  // automaton from one piece to the next (start with 0). A pattern that
  // contains neither CR nor LF never spans a line end, so the hits of a line
  // can be told from their offsets. Works on several parts of `bytes` at
  // once, which is several times faster than Scan() over the same bytes.
  std::size_t ScanAhead(std::string_view bytes, std::uint32_t* state, Hit* hits);

  // Whether some pattern holds a CR or an LF byte.
  bool SpansLineEnds() const { return byte_used_['\r'] || byte_used_['\n']; }

  // Starts an empty result; Add(hit) puts the patterns of a hit into it.
  void Begin();
  void Add(const Hit& hit) { AddState(hit.state()); }
  // Add() for `count` hits in a row.
  void Add(const Hit* hits, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) AddState(hits[i].state());
  }

  // The result of the last Scan(), or of the Add() calls since Begin().
  const std::vector<int>& found() const { return found_; }
  bool Found(int id) const { return seen_[static_cast<std::size_t>(id)] == result_number_; }

  std::size_t pattern_length(int id) const { return pattern_lengths_[static_cast<std::size_t>(id)]; }

  // Builds the automaton now rather than at the first search; then the
  // calls below can be made.
  void Prepare() {
    if (!built_) Build();
  }
  // The states where patterns end are numbered 0 .. output_count() - 1: a
  // caller can keep what it needs to know of each.
  std::size_t output_count() const { return output_first_.size(); }
  std::size_t OutputIndex(const Hit& hit) const { return (hit.state() - output_from_) >> row_shift_; }
  // Calls `visit(id)` for every pattern that ends in output state `index`,
  // longest first.
  template <class Visit>
  void ForEachPatternOf(std::size_t index, Visit&& visit) const {
    for (int id = output_first_[index]; id >= 0; id = chain_next_[static_cast<std::size_t>(id)]) visit(id);
  }

  // The trie of the lowered patterns, for callers that reason about which
  // patterns a text could contain: the child of `node` (0 is the root) on
  // `byte`, or -1; and the pattern that ends at a node, or -1.
  int Child(int node, unsigned char byte) const;
  int PatternAt(int node) const { return node_pattern_[static_cast<std::size_t>(node)]; }

 private:
  void Build();
  // Every pattern on the output chain of the state. The same state again,
  // as in a line full of one name, costs one look.
  void AddState(std::uint32_t state) {
    const std::size_t index = (state - output_from_) >> row_shift_;
    if (output_seen_[index] != result_number_) AddNewState(index);
  }
  void AddNewState(std::size_t index);
  std::uint32_t Step(std::uint32_t state, unsigned char byte) const {
    return transitions_[state + class_of_[byte]];
  }

  // The trie, as first-child / next-sibling lists.
  std::vector<int> first_child_ = {-1};
  std::vector<int> next_sibling_ = {-1};
  std::vector<unsigned char> node_byte_ = {0};
  std::vector<int> node_pattern_ = {-1};
  std::vector<int> node_depth_ = {0};
  int root_child_[256];
  std::vector<std::size_t> pattern_lengths_;
  std::size_t longest_ = 0;
  bool byte_used_[256] = {};

  bool built_ = false;
  // Bytes that occur in no pattern share class 0; the others get a class of
  // their own (upper-case letters that of their lower-case twin). Rows of
  // the table are 2^row_shift_ classes wide.
  unsigned char class_of_[256] = {};
  unsigned row_shift_ = 0;
  // A state is the start of a row: transitions_[state + class] is the next
  // state. States from output_from_ on are those where some pattern ends,
  // a row each.
  std::unique_ptr<std::uint32_t[]> transitions_;
  std::uint32_t output_from_ = 0;
  // Per output state, the longest pattern that ends there; per pattern, the
  // next shorter one that ends where it does, or -1.
  std::vector<int> output_first_;
  std::vector<int> chain_next_;

  std::vector<std::uint32_t> seen_;       // per pattern: the result it is in
  std::vector<std::uint32_t> output_seen_;  // per output state: the result it was added to
  std::uint32_t result_number_ = 0;
  std::vector<int> found_;
};

}  // namespace vandrel
