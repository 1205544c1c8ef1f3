#include "rewrite/pattern_scanner.h"

#include <algorithm>
#include <cstring>

#include "rewrite/text_search.h"

namespace vandrel {

namespace {

// Below this size a buffer is scanned in one part: the parts would be too
// short to pay for starting them.
constexpr std::size_t kSmallestSplit = 4096;
constexpr int kParts = 4;

}  // namespace

void PatternScanner::Reserve(std::size_t bytes) {
  const std::size_t nodes = first_child_.size() + bytes;
  first_child_.reserve(nodes);
  next_sibling_.reserve(nodes);
  node_byte_.reserve(nodes);
  node_pattern_.reserve(nodes);
  node_depth_.reserve(nodes);
}

int PatternScanner::Add(std::string_view pattern) { return Extend(0, pattern).first; }

std::pair<int, int> PatternScanner::Extend(int node, std::string_view more) {
  if (node == 0 && more.empty()) return {-1, 0};
  for (char c : more) {
    const auto byte = static_cast<unsigned char>(LowerAscii(c));
    byte_used_[byte] = true;
    int child = node == 0 ? root_child_[byte] : Child(node, byte);
    if (child < 0) {
      child = static_cast<int>(first_child_.size());
      first_child_.push_back(-1);
      next_sibling_.push_back(first_child_[static_cast<std::size_t>(node)]);
      node_byte_.push_back(byte);
      node_pattern_.push_back(-1);
      node_depth_.push_back(node_depth_[static_cast<std::size_t>(node)] + 1);
      first_child_[static_cast<std::size_t>(node)] = child;
      if (node == 0) root_child_[byte] = child;
    }
    node = child;
  }
  int& id = node_pattern_[static_cast<std::size_t>(node)];
  if (id < 0) {
    id = static_cast<int>(pattern_lengths_.size());
    const auto length = static_cast<std::size_t>(node_depth_[static_cast<std::size_t>(node)]);
    pattern_lengths_.push_back(length);
    longest_ = std::max(longest_, length);
  }
  return {id, node};
}

int PatternScanner::Child(int node, unsigned char byte) const {
  if (node == 0) return root_child_[byte];
  int child = first_child_[static_cast<std::size_t>(node)];
  while (child >= 0 && node_byte_[static_cast<std::size_t>(child)] != byte)
    child = next_sibling_[static_cast<std::size_t>(child)];
  return child;
}

void PatternScanner::Build() {
  built_ = true;
  std::size_t classes = 1;
  for (int byte = 0; byte < 256; ++byte)
    if (byte_used_[byte]) class_of_[byte] = static_cast<unsigned char>(classes++);
  for (int upper = 'A'; upper <= 'Z'; ++upper) class_of_[upper] = class_of_[upper - 'A' + 'a'];
  while ((std::size_t{1} << row_shift_) < classes) ++row_shift_;

  const std::size_t nodes = first_child_.size();
  const unsigned shift = row_shift_;
  transitions_ = std::make_unique_for_overwrite<std::uint32_t[]>(nodes << shift);
  output_link_.assign(nodes, -1);
  std::vector<int> fail(nodes, 0);
  auto encode = [&](int node) {
    const std::size_t n = static_cast<std::size_t>(node);
    const bool output = node_pattern_[n] >= 0 || output_link_[n] >= 0;
    return static_cast<std::uint32_t>(((n << shift) << 1) | (output ? 1u : 0u));
  };
  auto decode = [shift](std::uint32_t state) { return static_cast<int>((state >> 1) >> shift); };

  // Breadth first: a node's fail target is shallower, so its row is complete
  // before it is copied.
  std::uint32_t* root_row = transitions_.get();
  std::fill_n(root_row, std::size_t{1} << shift, 0u);
  std::vector<int> order;
  order.reserve(nodes);
  for (int child = first_child_[0]; child >= 0; child = next_sibling_[static_cast<std::size_t>(child)]) {
    root_row[class_of_[node_byte_[static_cast<std::size_t>(child)]]] = encode(child);
    order.push_back(child);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int node = order[i];
    const int node_fail = fail[static_cast<std::size_t>(node)];
    std::uint32_t* row = transitions_.get() + (static_cast<std::size_t>(node) << shift);
    const std::uint32_t* fail_row = transitions_.get() + (static_cast<std::size_t>(node_fail) << shift);
    std::memcpy(row, fail_row, sizeof(std::uint32_t) << shift);
    for (int child = first_child_[static_cast<std::size_t>(node)]; child >= 0;
         child = next_sibling_[static_cast<std::size_t>(child)]) {
      const auto c = static_cast<std::size_t>(child);
      const unsigned char cls = class_of_[node_byte_[c]];
      const int child_fail = decode(fail_row[cls]);
      fail[c] = child_fail;
      const auto f = static_cast<std::size_t>(child_fail);
      output_link_[c] = node_pattern_[f] >= 0 ? child_fail : output_link_[f];
      row[cls] = encode(child);
      order.push_back(child);
    }
  }
  seen_.assign(pattern_lengths_.size(), 0);
  node_seen_.assign(nodes, 0);
}

void PatternScanner::Begin() {
  if (!built_) Build();
  found_.clear();
  if (++result_number_ == 0) {
    // After 2^32 results the stamps start again from a clean slate.
    std::fill(seen_.begin(), seen_.end(), 0);
    std::fill(node_seen_.begin(), node_seen_.end(), 0);
    result_number_ = 1;
  }
}

void PatternScanner::AddState(std::uint32_t state) {
  // Every pattern on the output chain of the node; a pattern already in the
  // result came with the rest of its chain.
  int node = static_cast<int>((state >> 1) >> row_shift_);
  // The same state again, as in a line full of one name, costs one look.
  std::uint32_t& state_seen = node_seen_[static_cast<std::size_t>(node)];
  if (state_seen == result_number_) return;
  state_seen = result_number_;
  if (node_pattern_[static_cast<std::size_t>(node)] < 0) node = output_link_[static_cast<std::size_t>(node)];
  while (node >= 0) {
    const int id = node_pattern_[static_cast<std::size_t>(node)];
    std::uint32_t& seen = seen_[static_cast<std::size_t>(id)];
    if (seen == result_number_) break;
    seen = result_number_;
    found_.push_back(id);
    node = output_link_[static_cast<std::size_t>(node)];
  }
}

const std::vector<int>& PatternScanner::Scan(std::string_view text) {
  Begin();
  std::uint32_t state = 0;
  for (char c : text) {
    state = Step(state, static_cast<unsigned char>(c));
    if (state & 1) AddState(state);
  }
  return found_;
}

std::size_t PatternScanner::ScanAhead(std::string_view bytes, std::uint32_t* state, Hit* hits) {
  if (!built_) Build();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::uint32_t* table = transitions_.get();
  const unsigned char* class_of = class_of_;
  // A hit is stored at every byte and kept when the state's low bit says so,
  // which costs less than a branch that the processor cannot foretell.
  auto run = [&](std::size_t begin, std::size_t end, std::uint32_t s, Hit* out) {
    Hit* next = out;
    for (std::size_t i = begin; i < end; ++i) {
      s = table[(s >> 1) + class_of[data[i]]];
      next->bits = (static_cast<std::uint64_t>(i) << 32) | s;
      next += s & 1;
    }
    return std::pair<std::uint32_t, std::size_t>(s, static_cast<std::size_t>(next - out));
  };
  if (size < kSmallestSplit || longest_ == 0) {
    auto [s, kept] = run(0, size, *state, hits);
    *state = s;
    return kept;
  }

  // Parts after the first start from the root a little before their start:
  // a pattern that ends in the part begins at most longest_ - 1 bytes
  // earlier.
  std::size_t bound[kParts + 1];
  for (int k = 0; k <= kParts; ++k) bound[k] = size * static_cast<std::size_t>(k) / kParts;
  std::uint32_t s[kParts];
  s[0] = *state;
  for (int k = 1; k < kParts; ++k) {
    std::uint32_t warm = 0;
    for (std::size_t i = bound[k] - std::min(bound[k], longest_ - 1); i < bound[k]; ++i)
      warm = table[(warm >> 1) + class_of[data[i]]];
    s[k] = warm;
  }
  // The parts in step, so that the lookups of one do not wait for another's;
  // the offsets are counted from each part's start until the end.
  std::size_t common = bound[1] - bound[0];
  for (int k = 1; k < kParts; ++k) common = std::min(common, bound[k + 1] - bound[k]);
  const unsigned char* in0 = data + bound[0];
  const unsigned char* in1 = data + bound[1];
  const unsigned char* in2 = data + bound[2];
  const unsigned char* in3 = data + bound[3];
  Hit* out0 = hits + bound[0];
  Hit* out1 = hits + bound[1];
  Hit* out2 = hits + bound[2];
  Hit* out3 = hits + bound[3];
  std::uint32_t s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
  for (std::size_t i = 0; i < common; ++i) {
    s0 = table[(s0 >> 1) + class_of[in0[i]]];
    s1 = table[(s1 >> 1) + class_of[in1[i]]];
    s2 = table[(s2 >> 1) + class_of[in2[i]]];
    s3 = table[(s3 >> 1) + class_of[in3[i]]];
    // One test for all four: in most steps none of them has a hit.
    if (((s0 | s1 | s2 | s3) & 1) == 0) continue;
    const std::uint64_t at = static_cast<std::uint64_t>(i) << 32;
    out0->bits = at | s0;
    out0 += s0 & 1;
    out1->bits = at | s1;
    out1 += s1 & 1;
    out2->bits = at | s2;
    out2 += s2 & 1;
    out3->bits = at | s3;
    out3 += s3 & 1;
  }
  s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3;
  Hit* ends[kParts] = {out0, out1, out2, out3};
  std::size_t total = 0;
  for (int k = 0; k < kParts; ++k) {
    Hit* first = hits + bound[k];
    const std::uint64_t shift = static_cast<std::uint64_t>(bound[k]) << 32;
    for (Hit* hit = first; hit != ends[k]; ++hit) hit->bits += shift;
    auto [last, more] = run(bound[k] + common, bound[k + 1], s[k], ends[k]);
    s[k] = last;
    // Close the gaps between the parts' hits.
    const std::size_t kept = static_cast<std::size_t>(ends[k] - first) + more;
    std::memmove(hits + total, first, kept * sizeof(Hit));
    total += kept;
  }
  *state = s[kParts - 1];
  return total;
}

}  // namespace vandrel
