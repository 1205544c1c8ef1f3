// The patterns of an automaton (PatternTrie), what an automaton may take
// (AutomatonLimits), the links that make a trie an automaton (TrieLinks),
// and what every kind of automaton offers (AutomatonKind): the pieces that
// PatternAutomaton and its kinds share. Patterns are compared after
// LowerAscii.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrel {

class PatternTrie {
 public:
  PatternTrie() { std::fill(std::begin(root_child_), std::end(root_child_), -1); }

  // Adds a pattern and returns its id, 0, 1, 2 ... in the order of first
  // addition. Patterns equal after LowerAscii get the same id; the empty
  // pattern is refused with -1 (it occurs nowhere).
  int Add(std::string_view pattern) { return Extend(0, pattern).first; }
  // Pattern `id` is one that PatternAutomaton::ScanAhead() leaves out (all
  // others find it still).
  void LeaveOutOfScanAhead(int id) { unreported_[static_cast<std::size_t>(id)] = 1; }
  bool Reported(int id) const { return unreported_[static_cast<std::size_t>(id)] == 0; }
  // Makes room for patterns of `bytes` bytes in all.
  void Reserve(std::size_t bytes);
  // Adds the pattern that is the one ending at node `node` followed by
  // `more`, without walking the first part again; returns its id and its
  // node. Extend(0, pattern) is Add(pattern).
  std::pair<int, int> Extend(int node, std::string_view more);

  // The child of `node` (0 is the root) on the lowered `byte`, or -1; the
  // pattern that ends at a node, or -1.
  int Child(int node, unsigned char byte) const;
  int PatternAt(int node) const { return node_pattern_[static_cast<std::size_t>(node)]; }
  int FirstChild(int node) const { return first_child_[static_cast<std::size_t>(node)]; }
  int NextSibling(int node) const { return next_sibling_[static_cast<std::size_t>(node)]; }
  unsigned char ByteOf(int node) const { return node_byte_[static_cast<std::size_t>(node)]; }
  bool ByteUsed(unsigned char byte) const { return byte_used_[byte]; }

  std::size_t node_count() const { return first_child_.size(); }
  int pattern_count() const { return static_cast<int>(pattern_lengths_.size()); }
  std::size_t pattern_length(int id) const { return pattern_lengths_[static_cast<std::size_t>(id)]; }
  // The length of the longest pattern, 0 when there is none.
  std::size_t longest() const { return longest_; }

  // What a node of the trie takes, and what the automaton adds to it per
  // node when it keeps the trie, the building included: for the checks of
  // size before the room is taken.
  static constexpr std::size_t kBytesPerNode = 17;
  static constexpr std::size_t kCompactBytesPerNode = kBytesPerNode + 17;

 private:
  // First-child / next-sibling lists.
  std::vector<int> first_child_ = {-1};
  std::vector<int> next_sibling_ = {-1};
  std::vector<unsigned char> node_byte_ = {0};
  std::vector<int> node_pattern_ = {-1};
  std::vector<int> node_depth_ = {0};
  int root_child_[256];
  std::vector<std::size_t> pattern_lengths_;
  std::vector<unsigned char> unreported_;  // per pattern
  std::size_t longest_ = 0;
  bool byte_used_[256] = {};
};

// How large an automaton may become.
struct AutomatonLimits {
  // The dense table is built only up to this size; above it the trie and
  // its fail links serve.
  std::size_t most_dense_bytes = std::size_t{16} << 20;
  // All of it; a build that needs more fails with EOutOfMemory before it
  // takes the room.
  std::size_t most_bytes = SIZE_MAX;
};

// States are 32 bits, and a hit keeps one beside its offset.
constexpr std::size_t kMostAutomatonStates = std::size_t{1} << 31;

// The links of a trie that make it an automaton, worked out once for
// whichever kind is built from it.
struct TrieLinks {
  // The nodes below the root, breadth first: a node's fail target and its
  // output link are shallower, so they come before it.
  std::vector<int> order;
  // Per node: the node of its longest proper suffix that is in the trie.
  std::vector<int> fail;
  // Per node: the next node on its fail chain where a pattern ends, or -1.
  std::vector<int> output_link;
  // Per node: it is silent, that is some pattern ends there and each one
  // that does is left out of ScanAhead.
  std::vector<char> silent;
  std::size_t plain = 0;  // nodes where no pattern ends
  std::size_t silent_count = 0;

  // Whether no pattern ends at node `n`.
  bool Plain(const PatternTrie& trie, std::size_t n) const {
    return trie.PatternAt(static_cast<int>(n)) < 0 && output_link[n] < 0;
  }
};

TrieLinks LinkTrie(const PatternTrie& trie);

// A place in the text where some pattern ends: the byte's offset from the
// start of the scanned range, and the number of the automaton's output
// state after it (0 .. output_count() - 1).
struct AutomatonHit {
  std::uint64_t bits;  // offset in the high half, output state in the low half
  std::size_t offset() const { return static_cast<std::size_t>(bits >> 32); }
  std::uint32_t output() const { return static_cast<std::uint32_t>(bits); }
};

// What a kind of automaton offers (DenseAutomaton, CompactAutomaton). A
// state is a 32-bit number, 0 the start; the states where patterns end are
// numbered 0 .. n - 1 by OutputIndex(). ScanAhead() is the one described at
// PatternAutomaton::ScanAhead().
template <class Kind>
concept AutomatonKind = requires(const Kind& kind, std::uint32_t state, unsigned char byte, std::string_view bytes,
                                 std::uint32_t* carried, AutomatonHit* hits, bool with_left_out) {
  { kind.Step(state, byte) } -> std::same_as<std::uint32_t>;
  { kind.IsOutput(state) } -> std::same_as<bool>;
  { kind.OutputIndex(state) } -> std::same_as<std::size_t>;
  { kind.ScanAhead(bytes, carried, hits, with_left_out) } -> std::same_as<std::size_t>;
};

}  // namespace vandrel
