// Finds which of a fixed set of patterns occur in a text, in one pass over
// the text whatever the number of patterns (an Aho-Corasick automaton).
// Patterns and text are compared after LowerAscii, byte for byte; every
// other byte, 0, 26, CR, LF and 128 and up included, stands for itself.
//
// Three pieces: PatternTrie collects the patterns; PatternAutomaton is made
// from it once and never changes, so any number of threads scan with it at
// once; FoundPatterns is one thread's result of a search, the set of pattern
// ids that a text holds.
//
// The automaton is a dense table (a row per state, a column per class of
// bytes that the patterns tell apart) while that table is small; for a
// rename list whose table would be large it keeps the trie with its fail
// links instead, which takes a few bytes per pattern byte. Its sizes are
// worked out before anything large is allocated, and a build that would not
// fit the given limits fails with EOutOfMemory.
#pragma once

#include <algorithm>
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

class PatternAutomaton {
 public:
  explicit PatternAutomaton(PatternTrie trie, const AutomatonLimits& limits = AutomatonLimits());

  // The patterns, for callers that reason about which of them a text could
  // contain.
  const PatternTrie& trie() const { return trie_; }
  int pattern_count() const { return trie_.pattern_count(); }
  std::size_t pattern_length(int id) const { return trie_.pattern_length(id); }
  // Whether some pattern holds a CR or an LF byte.
  bool SpansLineEnds() const { return trie_.ByteUsed('\r') || trie_.ByteUsed('\n'); }
  // Whether the dense table serves, or the trie with its fail links.
  bool dense() const { return dense_; }

  // A place in the text where some pattern ends: the byte's offset from the
  // start of the scanned range, and the automaton's state after it.
  struct Hit {
    std::uint64_t bits;  // offset in the high half, state in the low half
    std::size_t offset() const { return static_cast<std::size_t>(bits >> 32); }
    std::uint32_t state() const { return static_cast<std::uint32_t>(bits); }
  };
  // Records the hits of `bytes` (fewer than 2^32 of them) into `hits`, which
  // has room for bytes.size() hits, in offset order, and returns their
  // number. Unless `with_left_out` is set, a hit where only patterns end
  // that are left out of it (PatternTrie::LeaveOutOfScanAhead) is not
  // recorded; its state is still an output state, and Step() and Scan()
  // find those patterns. The bytes are one piece of a longer text: `*state` carries the
  // automaton from one piece to the next (start with 0). A pattern that
  // contains neither CR nor LF never spans a line end, so the hits of a line
  // can be told from their offsets. The dense table works on several parts
  // of `bytes` at once, which is several times faster than one.
  std::size_t ScanAhead(std::string_view bytes, std::uint32_t* state, Hit* hits, bool with_left_out = false) const;

  // The state after `byte` from `state`.
  std::uint32_t Step(std::uint32_t state, unsigned char byte) const {
    return dense_ ? table_[state + class_of_[byte]] : CompactStep(state, byte);
  }
  bool IsOutput(std::uint32_t state) const {
    return dense_ ? state >= output_from_ : output_index_[state] >= 0;
  }

  // The states where patterns end are numbered 0 .. output_count() - 1: a
  // caller can keep what it needs to know of each.
  std::size_t output_count() const { return output_first_.size(); }
  std::size_t OutputIndex(std::uint32_t state) const {
    return dense_ ? (state - output_from_) >> row_shift_ : static_cast<std::size_t>(output_index_[state]);
  }
  std::size_t OutputIndex(const Hit& hit) const { return OutputIndex(hit.state()); }
  // Calls `visit(id)` for every pattern that ends in output state `index`,
  // longest first.
  template <class Visit>
  void ForEachPatternOf(std::size_t index, Visit&& visit) const {
    for (int id = output_first_[index]; id >= 0; id = chain_next_[static_cast<std::size_t>(id)]) visit(id);
  }
  int FirstPatternOf(std::size_t index) const { return output_first_[index]; }
  int NextPatternOf(int id) const { return chain_next_[static_cast<std::size_t>(id)]; }

 private:
  std::uint32_t CompactStep(std::uint32_t node, unsigned char byte) const;
  // Per trie node, whether it is silent: some pattern ends there, and each
  // one that does is left out by ScanAhead.
  std::vector<char> SilentNodes(const std::vector<int>& order, const std::vector<int>& output_link) const;
  void BuildDense(const std::vector<int>& order, const std::vector<int>& output_link, const std::vector<char>& silent,
                  std::vector<int>* output_index);

  PatternTrie trie_;
  bool dense_ = false;
  // Bytes that occur in no pattern share class 0; the others get a class of
  // their own (upper-case letters that of their lower-case twin). Rows of
  // the table are 2^row_shift_ classes wide.
  unsigned char class_of_[256] = {};
  unsigned row_shift_ = 0;
  // Dense: a state is the start of a row, so a step is one addition and one
  // load: table_[state + class] is the next state. States from output_from_
  // on are those where some pattern ends, a row each; of them ScanAhead
  // keeps the hits of those from kept_from_ on (the others are silent).
  std::vector<std::uint32_t> table_;
  std::uint32_t output_from_ = 0;
  std::uint32_t kept_from_ = 0;
  std::uint32_t any_output_from_ = 0;  // a power of two, at most output_from_
  // Compact: a state is a trie node; per node its fail link and its output
  // index (-1 where no pattern ends).
  std::vector<int> fail_;
  std::vector<int> output_index_;
  std::vector<unsigned char> scan_keeps_;  // 1 where ScanAhead keeps the hit
  // Per output state, the longest pattern that ends there; per pattern, the
  // next shorter one that ends where it does, or -1.
  std::vector<int> output_first_;
  std::vector<int> chain_next_;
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
  void Add(const PatternAutomaton::Hit& hit) { AddState(hit.state()); }
  void Add(const PatternAutomaton::Hit* hits, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) AddState(hits[i].state());
  }

  const std::vector<int>& found() const { return found_; }
  bool Found(int id) const { return seen_[static_cast<std::size_t>(id)] == result_number_; }

 private:
  // Every pattern on the output chain of the state. The same state again,
  // as in a line full of one name, costs one look.
  void AddState(std::uint32_t state) {
    const std::size_t index = automaton_.OutputIndex(state);
    if (output_seen_[index] != result_number_) AddNewState(index);
  }
  void AddNewState(std::size_t index);

  const PatternAutomaton& automaton_;
  std::vector<std::uint32_t> seen_;         // per pattern: the result it is in
  std::vector<std::uint32_t> output_seen_;  // per output state: the result it was added to
  std::uint32_t result_number_ = 0;
  std::vector<int> found_;
};

}  // namespace vandrel
