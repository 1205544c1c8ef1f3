// Finds which of a fixed set of patterns occur in a text, in one pass over
// the text whatever the number of patterns (an Aho-Corasick automaton).
// Patterns and text are compared after LowerAscii, byte for byte; every
// other byte, 0, 26, CR, LF and 128 and up included, stands for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

class PatternScanner {
 public:
  // Adds a pattern and returns its id, 0, 1, 2 ... in the order of first
  // addition. Patterns equal after LowerAscii get the same id; the empty
  // pattern is refused with -1 (it occurs nowhere, as PosOf has it). All
  // patterns must be added before the first Scan().
  int Add(std::string_view pattern);

  int pattern_count() const { return static_cast<int>(patterns_.size()); }

  // Scans `text` and returns the ids of the patterns that occur in it, each
  // once, in no particular order; the result lives until the next Scan().
  const std::vector<int>& Scan(std::string_view text);

  // The result of the last Scan().
  const std::vector<int>& found() const { return found_; }

  // Whether pattern `id` was among the ids of the last Scan().
  bool Found(int id) const { return seen_[static_cast<std::size_t>(id)] == scan_number_; }

 private:
  void Build();

  // Trie of the lowered patterns; becomes the automaton in Build().
  struct Node {
    std::vector<std::pair<unsigned char, int>> children;
    int fail = 0;
    int pattern = -1;      // the pattern that ends here, if any
    int output_link = -1;  // nearest node on the fail chain where one ends
  };
  std::vector<Node> nodes_ = std::vector<Node>(1);
  std::vector<std::string> patterns_;

  bool built_ = false;
  // Bytes that occur in no pattern share class 0; the others get a class of
  // their own (upper-case letters that of their lower-case twin).
  unsigned char class_of_[256] = {};
  std::size_t class_count_ = 1;
  // transitions_[state * class_count_ + class] is the next state times
  // class_count_ (the start of its row), shifted left by one, with the low
  // bit set when some pattern ends in that state.
  std::vector<std::uint32_t> transitions_;

  std::vector<std::uint32_t> seen_;
  std::uint32_t scan_number_ = 0;
  std::vector<int> found_;
};

}  // namespace vandrel
