#include "rewrite/pattern_scanner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "rewrite/text_search.h"

namespace vandrel {

namespace {

// A buffer is scanned in kParts parts at once, each a chain of lookups
// that does not wait for the others. Below kSmallestSplit bytes it is
// scanned in one part: the parts would be too short to pay for starting
// them. A buffer of kParts * kFixedPart bytes (as the rewriting scans ahead)
// has its parts at fixed distances, which saves a register per part.
constexpr int kParts = 8;
constexpr std::size_t kSmallestSplit = 8192;
constexpr std::size_t kFixedPart = 4096;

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
  const std::size_t width = std::size_t{1} << shift;
  // First the automaton by trie node: next[(node << shift) + class] is the
  // node after that class of byte.
  std::vector<int> next(nodes << shift);
  // Per node: the next node on the fail chain where a pattern ends, or -1.
  std::vector<int> output_link(nodes, -1);
  std::vector<int> fail(nodes, 0);
  // Breadth first: a node's fail target is shallower, so its row is complete
  // before it is copied.
  std::vector<int> order;
  order.reserve(nodes);
  for (int child = first_child_[0]; child >= 0; child = next_sibling_[static_cast<std::size_t>(child)]) {
    next[class_of_[node_byte_[static_cast<std::size_t>(child)]]] = child;
    order.push_back(child);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int node = order[i];
    const int node_fail = fail[static_cast<std::size_t>(node)];
    int* row = next.data() + (static_cast<std::size_t>(node) << shift);
    const int* fail_row = next.data() + (static_cast<std::size_t>(node_fail) << shift);
    std::copy_n(fail_row, width, row);
    for (int child = first_child_[static_cast<std::size_t>(node)]; child >= 0;
         child = next_sibling_[static_cast<std::size_t>(child)]) {
      const auto c = static_cast<std::size_t>(child);
      const unsigned char cls = class_of_[node_byte_[c]];
      const int child_fail = fail_row[cls];
      fail[c] = child_fail;
      const auto f = static_cast<std::size_t>(child_fail);
      output_link[c] = node_pattern_[f] >= 0 ? child_fail : output_link[f];
      row[cls] = child;
      order.push_back(child);
    }
  }

  // Then the table the scans use. A state is the start of its row, so a
  // step is one addition and one load. The rows of the nodes where no
  // pattern ends come first (the root's at 0); those where one ends start
  // at a power of two, so that one comparison of the states or-ed together
  // tells whether any of several has a hit. The rows in between are never
  // used.
  std::size_t plain = 0;
  for (std::size_t n = 0; n < nodes; ++n) plain += (node_pattern_[n] < 0 && output_link[n] < 0) ? 1 : 0;
  const std::size_t output_start = std::bit_ceil(plain);
  const std::size_t rows = output_start + (nodes - plain);
  // States must fit 32 bits; a rename list that large would need tens of
  // gigabytes of table anyway.
  if (rows > (std::size_t{1} << (31 - shift))) throw std::bad_alloc();
  std::vector<std::uint32_t> row_of(nodes);
  std::vector<int> node_of_row(rows, -1);
  std::size_t next_plain = 0;
  std::size_t next_output = output_start;
  for (std::size_t n = 0; n < nodes; ++n) {
    const std::size_t row = (node_pattern_[n] < 0 && output_link[n] < 0) ? next_plain++ : next_output++;
    row_of[n] = static_cast<std::uint32_t>(row << shift);
    node_of_row[row] = static_cast<int>(n);
  }
  transitions_ = std::make_unique_for_overwrite<std::uint32_t[]>(rows << shift);
  for (std::size_t n = 0; n < nodes; ++n) {
    std::uint32_t* row = transitions_.get() + row_of[n];
    const int* by_node = next.data() + (n << shift);
    for (std::size_t c = 0; c < width; ++c) row[c] = row_of[static_cast<std::size_t>(by_node[c])];
  }
  output_from_ = static_cast<std::uint32_t>(output_start << shift);
  output_first_.assign(nodes - plain, -1);
  chain_next_.assign(pattern_lengths_.size(), -1);
  for (std::size_t row = output_start; row < rows; ++row) {
    const auto node = static_cast<std::size_t>(node_of_row[row]);
    const int first = node_pattern_[node] >= 0 ? static_cast<int>(node) : output_link[node];
    output_first_[row - output_start] = node_pattern_[static_cast<std::size_t>(first)];
    const int id = node_pattern_[node];
    if (id >= 0) {
      const int link = output_link[node];
      chain_next_[static_cast<std::size_t>(id)] = link < 0 ? -1 : node_pattern_[static_cast<std::size_t>(link)];
    }
  }
  seen_.assign(pattern_lengths_.size(), 0);
  output_seen_.assign(nodes - plain, 0);
}

void PatternScanner::Begin() {
  if (!built_) Build();
  found_.clear();
  if (++result_number_ == 0) {
    // After 2^32 results the stamps start again from a clean slate.
    std::fill(seen_.begin(), seen_.end(), 0);
    std::fill(output_seen_.begin(), output_seen_.end(), 0);
    result_number_ = 1;
  }
}

void PatternScanner::AddNewState(std::size_t index) {
  // A pattern already in the result came with the rest of its chain.
  output_seen_[index] = result_number_;
  for (int id = output_first_[index]; id >= 0; id = chain_next_[static_cast<std::size_t>(id)]) {
    std::uint32_t& seen = seen_[static_cast<std::size_t>(id)];
    if (seen == result_number_) break;
    seen = result_number_;
    found_.push_back(id);
  }
}

const std::vector<int>& PatternScanner::Scan(std::string_view text) {
  Begin();
  std::uint32_t state = 0;
  for (char c : text) {
    state = Step(state, static_cast<unsigned char>(c));
    if (state >= output_from_) AddState(state);
  }
  return found_;
}

namespace {

using Hit = PatternScanner::Hit;

// One part: the state after bytes [begin, end) of `data` from `state`, and
// the hits stored from `out` on. A hit is stored at every byte and kept
// when the state says so, which costs less than a branch that the processor
// cannot foretell.
std::uint32_t ScanOne(const std::uint32_t* table, const unsigned char* class_of, std::uint32_t output_from,
                      const unsigned char* data, std::size_t begin, std::size_t end, std::uint32_t state,
                      Hit** out) {
  Hit* next = *out;
  for (std::size_t i = begin; i < end; ++i) {
    state = table[state + class_of[data[i]]];
    next->bits = (static_cast<std::uint64_t>(i) << 32) | state;
    next += state >= output_from ? 1 : 0;
  }
  *out = next;
  return state;
}

// kParts parts of `length` bytes each, part k starting at `data` + k *
// stride (kStride when that is not 0), in step. Hits get their offsets from
// `data` and go to out[k]. The bytes of each part are read eight at a time
// and taken apart by shifts.
template <std::size_t kStride>
void ScanParts(const std::uint32_t* table, const unsigned char* class_of, std::uint32_t output_from,
               const unsigned char* data, std::size_t stride, std::size_t length, std::uint32_t* states,
               Hit** out) {
  const std::size_t d = kStride != 0 ? kStride : stride;
  std::uint32_t s[kParts];
  for (int k = 0; k < kParts; ++k) s[k] = states[k];
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t w[kParts];
    for (int k = 0; k < kParts; ++k) std::memcpy(&w[k], data + i + static_cast<std::size_t>(k) * d, 8);
    for (int b = 0; b < 8; ++b) {
      std::uint32_t any = 0;
      for (int k = 0; k < kParts; ++k) {
        s[k] = table[s[k] + class_of[static_cast<unsigned char>(w[k] >> (8 * b))]];
        any |= s[k];
      }
      // One test for all: in most steps none of them has a hit.
      if (any < output_from) continue;
      for (int k = 0; k < kParts; ++k) {
        out[k]->bits = (static_cast<std::uint64_t>(i + static_cast<std::size_t>(b) + static_cast<std::size_t>(k) * d) << 32) | s[k];
        out[k] += s[k] >= output_from ? 1 : 0;
      }
    }
  }
  for (int k = 0; k < kParts; ++k)
    states[k] = ScanOne(table, class_of, output_from, data, i + static_cast<std::size_t>(k) * d,
                        length + static_cast<std::size_t>(k) * d, s[k], &out[k]);
}

}  // namespace

std::size_t PatternScanner::ScanAhead(std::string_view bytes, std::uint32_t* state, Hit* hits) {
  Prepare();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::uint32_t* table = transitions_.get();
  const unsigned char* class_of = class_of_;
  if (size < kSmallestSplit || longest_ == 0) {
    Hit* out = hits;
    *state = ScanOne(table, class_of, output_from_, data, 0, size, *state, &out);
    return static_cast<std::size_t>(out - hits);
  }

  // Parts after the first start from the root a little before their start:
  // a pattern that ends in the part begins at most longest_ - 1 bytes
  // earlier, and from the part's first byte on the state is the one a scan
  // from the start would have.
  const std::size_t part = size / kParts;
  std::uint32_t s[kParts];
  Hit* out[kParts];
  s[0] = *state;
  out[0] = hits;
  for (int k = 1; k < kParts; ++k) {
    const std::size_t at = part * static_cast<std::size_t>(k);
    std::uint32_t warm = 0;
    for (std::size_t i = at - std::min(at, longest_ - 1); i < at; ++i) warm = table[warm + class_of[data[i]]];
    s[k] = warm;
    out[k] = hits + at;
  }
  if (part == kFixedPart)
    ScanParts<kFixedPart>(table, class_of, output_from_, data, part, part, s, out);
  else
    ScanParts<0>(table, class_of, output_from_, data, part, part, s, out);
  // The last part's few bytes beyond the others', then the hits of all
  // parts closed up.
  s[kParts - 1] = ScanOne(table, class_of, output_from_, data, part * kParts, size, s[kParts - 1], &out[kParts - 1]);
  std::size_t total = 0;
  for (int k = 0; k < kParts; ++k) {
    Hit* first = hits + part * static_cast<std::size_t>(k);
    const auto kept = static_cast<std::size_t>(out[k] - first);
    std::memmove(hits + total, first, kept * sizeof(Hit));
    total += kept;
  }
  *state = s[kParts - 1];
  return total;
}

}  // namespace vandrel
