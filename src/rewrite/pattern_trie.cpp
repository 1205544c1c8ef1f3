/*
 * Builds the trie of lowered patterns and works out the links that turn it into an automaton.
 * Extend() grows parallel arrays with one slot per node, so a node is just its index, and the root
 * is 0. LinkTrie() then walks the trie breadth first, filling in fail targets and output links
 * from shallower nodes, and SilentNodes() uses that same order. Patterns and their left-out marks
 * must be complete before LinkTrie() runs, as its result is not updated afterwards.
 */
#include "rewrite/pattern_trie.h"

#include "base/ascii.h"

namespace vandrel {

namespace {

// Per node, whether it is silent: some pattern ends there, and each one
// that does is left out of ScanAhead. A node's output link is a node where
// a pattern ends, and shallower: breadth first, it is done before the node.
// `all_silent`: every pattern on the chain from the node on is left out.
std::vector<char> SilentNodes(const PatternTrie& trie, const std::vector<int>& order,
                              const std::vector<int>& output_link) {
  const std::size_t nodes = trie.node_count();
  std::vector<char> all_silent(nodes, 0);
  std::vector<char> silent(nodes, 0);
  for (const int node : order) {
    const auto n = static_cast<std::size_t>(node);
    const int link = output_link[n];
    const bool rest = link < 0 || all_silent[static_cast<std::size_t>(link)] != 0;
    const int id = trie.PatternAt(node);
    if (id >= 0) {
      // With "graphs" left out and "s" kept, the node of "graphs" links to "s", so `rest` is false
      // and the node is not silent: "s" still has to be reported there.
      all_silent[n] = !trie.Reported(id) && rest ? 1 : 0;
      silent[n] = all_silent[n];
    } else {
      // all_silent stays 0 here and is not read, since output links lead only to nodes where a
      // pattern ends.
      silent[n] = link >= 0 && rest ? 1 : 0;
    }
  }
  return silent;
}

}  // namespace

void PatternTrie::Reserve(std::size_t bytes) {
  // An upper bound: each byte adds at most one node, and shared prefixes add none.
  const std::size_t nodes = first_child_.size() + bytes;
  first_child_.reserve(nodes);
  next_sibling_.reserve(nodes);
  node_byte_.reserve(nodes);
  node_pattern_.reserve(nodes);
  node_depth_.reserve(nodes);
}

std::pair<int, int> PatternTrie::Extend(int node, std::string_view more) {
  if (node == 0 && more.empty()) return {-1, 0};
  for (char c : more) {
    const auto byte = static_cast<unsigned char>(LowerAscii(c));
    byte_used_[byte] = true;
    int child = node == 0 ? root_child_[byte] : Child(node, byte);
    if (child < 0) {
      child = static_cast<int>(first_child_.size());
      first_child_.push_back(-1);
      // The old first child becomes the new node's sibling, so this must be read before
      // first_child_ is overwritten below.
      next_sibling_.push_back(first_child_[static_cast<std::size_t>(node)]);
      node_byte_.push_back(byte);
      node_pattern_.push_back(-1);
      node_depth_.push_back(node_depth_[static_cast<std::size_t>(node)] + 1);
      first_child_[static_cast<std::size_t>(node)] = child;
      if (node == 0) root_child_[byte] = child;
    }
    node = child;
  }
  // A node that already has a pattern keeps its id, so a repeated pattern adds nothing. The length
  // comes from the depth, because `more` may be only the tail of the pattern.
  int& id = node_pattern_[static_cast<std::size_t>(node)];
  if (id < 0) {
    id = static_cast<int>(pattern_lengths_.size());
    const auto length = static_cast<std::size_t>(node_depth_[static_cast<std::size_t>(node)]);
    pattern_lengths_.push_back(length);
    unreported_.push_back(0);
    longest_ = std::max(longest_, length);
  }
  return {id, node};
}

int PatternTrie::Child(int node, unsigned char byte) const {
  if (node == 0) return root_child_[byte];
  int child = first_child_[static_cast<std::size_t>(node)];
  while (child >= 0 && node_byte_[static_cast<std::size_t>(child)] != byte)
    child = next_sibling_[static_cast<std::size_t>(child)];
  return child;
}

TrieLinks LinkTrie(const PatternTrie& trie) {
  const std::size_t nodes = trie.node_count();
  TrieLinks links;
  // Breadth first: a node's fail target is shallower, so it is known before
  // the node's children need it.
  links.fail.assign(nodes, 0);
  links.output_link.assign(nodes, -1);
  std::vector<int>& order = links.order;
  order.reserve(nodes);
  for (int child = trie.FirstChild(0); child >= 0; child = trie.NextSibling(child)) order.push_back(child);
  // Goes by index because the loop appends to `order` as it reads it.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int node = order[i];
    for (int child = trie.FirstChild(node); child >= 0; child = trie.NextSibling(child)) {
      const unsigned char byte = trie.ByteOf(child);
      int f = links.fail[static_cast<std::size_t>(node)];
      int target = trie.Child(f, byte);
      // With patterns "aac" and "c", the node of "aac" starts from "a", the fail target of "aa".
      // That has no child on "c", so the walk drops to the root, whose child "c" becomes the fail
      // target and also the output link.
      while (target < 0 && f != 0) {
        f = links.fail[static_cast<std::size_t>(f)];
        target = trie.Child(f, byte);
      }
      const int child_fail = target < 0 ? 0 : target;
      const auto c = static_cast<std::size_t>(child);
      links.fail[c] = child_fail;
      links.output_link[c] =
          trie.PatternAt(child_fail) >= 0 ? child_fail : links.output_link[static_cast<std::size_t>(child_fail)];
      order.push_back(child);
    }
  }
  // The root counts as plain too: no pattern ends there.
  for (std::size_t n = 0; n < nodes; ++n) links.plain += links.Plain(trie, n) ? 1 : 0;
  links.silent = SilentNodes(trie, order, links.output_link);
  links.silent_count = static_cast<std::size_t>(std::count(links.silent.begin(), links.silent.end(), 1));
  return links;
}

}  // namespace vandrel
