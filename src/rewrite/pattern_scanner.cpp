#include "rewrite/pattern_scanner.h"

#include <algorithm>

#include "rewrite/text_search.h"

namespace vandrel {

int PatternScanner::Add(std::string_view pattern) {
  if (pattern.empty()) return -1;
  int node = 0;
  for (char c : pattern) {
    const auto byte = static_cast<unsigned char>(LowerAscii(c));
    auto& children = nodes_[static_cast<std::size_t>(node)].children;
    auto it = std::find_if(children.begin(), children.end(), [byte](const auto& child) { return child.first == byte; });
    if (it != children.end()) {
      node = it->second;
      continue;
    }
    const int next = static_cast<int>(nodes_.size());
    // `children` may dangle once nodes_ grows.
    nodes_[static_cast<std::size_t>(node)].children.emplace_back(byte, next);
    nodes_.emplace_back();
    node = next;
  }
  Node& end = nodes_[static_cast<std::size_t>(node)];
  if (end.pattern < 0) {
    end.pattern = static_cast<int>(patterns_.size());
    patterns_.push_back(LowerAscii(pattern));
  }
  return end.pattern;
}

void PatternScanner::Build() {
  built_ = true;
  for (const std::string& pattern : patterns_)
    for (char c : pattern) {
      auto byte = static_cast<unsigned char>(c);
      if (class_of_[byte] == 0) class_of_[byte] = static_cast<unsigned char>(class_count_++);
    }
  for (int upper = 'A'; upper <= 'Z'; ++upper) class_of_[upper] = class_of_[upper - 'A' + 'a'];

  // Breadth first, so that every fail link points to a node whose row is
  // complete before it is copied.
  const std::size_t classes = class_count_;
  std::vector<int> next(nodes_.size() * classes, 0);
  std::vector<int> order;
  order.reserve(nodes_.size());
  for (const auto& [byte, child] : nodes_[0].children) {
    next[class_of_[byte]] = child;
    nodes_[static_cast<std::size_t>(child)].fail = 0;
    order.push_back(child);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int node = order[i];
    Node& current = nodes_[static_cast<std::size_t>(node)];
    const int fail = current.fail;
    const Node& fail_node = nodes_[static_cast<std::size_t>(fail)];
    current.output_link = fail_node.pattern >= 0 ? fail : fail_node.output_link;
    std::copy_n(next.begin() + static_cast<std::ptrdiff_t>(fail * classes), classes,
                next.begin() + static_cast<std::ptrdiff_t>(node * classes));
    for (const auto& [byte, child] : current.children) {
      nodes_[static_cast<std::size_t>(child)].fail = next[static_cast<std::size_t>(fail) * classes + class_of_[byte]];
      next[static_cast<std::size_t>(node) * classes + class_of_[byte]] = child;
      order.push_back(child);
    }
  }

  transitions_.resize(next.size());
  for (std::size_t i = 0; i < next.size(); ++i) {
    const auto target = static_cast<std::size_t>(next[i]);
    const Node& node = nodes_[target];
    const bool output = node.pattern >= 0 || node.output_link >= 0;
    transitions_[i] = static_cast<std::uint32_t>((target * classes) << 1) | (output ? 1u : 0u);
  }
  seen_.assign(patterns_.size(), 0);
}

const std::vector<int>& PatternScanner::Scan(std::string_view text) {
  if (!built_) Build();
  found_.clear();
  if (++scan_number_ == 0) {
    // After 2^32 scans the stamps start again from a clean slate.
    std::fill(seen_.begin(), seen_.end(), 0);
    scan_number_ = 1;
  }
  if (patterns_.empty()) return found_;
  const std::uint32_t* transitions = transitions_.data();
  const unsigned char* class_of = class_of_;
  std::uint32_t state = 0;
  for (char c : text) {
    state = transitions[(state >> 1) + class_of[static_cast<unsigned char>(c)]];
    if ((state & 1) == 0) continue;
    // Report every pattern on the output chain of this node; a pattern seen
    // before in this scan had its whole chain reported with it.
    int node = static_cast<int>((state >> 1) / class_count_);
    if (nodes_[static_cast<std::size_t>(node)].pattern < 0) node = nodes_[static_cast<std::size_t>(node)].output_link;
    while (node >= 0) {
      const Node& hit = nodes_[static_cast<std::size_t>(node)];
      std::uint32_t& seen = seen_[static_cast<std::size_t>(hit.pattern)];
      if (seen == scan_number_) break;
      seen = scan_number_;
      found_.push_back(hit.pattern);
      node = hit.output_link;
    }
  }
  return found_;
}

}  // namespace vandrel
