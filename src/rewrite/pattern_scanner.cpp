#include "rewrite/pattern_scanner.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/failure.h"
#include "platform/ascii.h"

namespace vandrel {

namespace {

// A buffer is scanned in kParts parts at once, each a chain of lookups
// that does not wait for the others. Below kSmallestSplit bytes it is
// scanned in one part: the parts would be too short to pay for starting
// them. A buffer of kParts * kFixedPart bytes (as the rewriting scans ahead)
// or a quarter of that has its parts at fixed distances, which saves a
// register per part.
constexpr int kParts = 8;
constexpr std::size_t kSmallestSplit = 8192;
constexpr std::size_t kFixedPart = 4096;
// States are 32 bits, and a hit keeps one beside its offset.
constexpr std::size_t kMostStates = std::size_t{1} << 31;

[[noreturn]] void OutOfMemory() { Fail("EOutOfMemory", "Out of memory"); }

}  // namespace

void PatternTrie::Reserve(std::size_t bytes) {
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

PatternAutomaton::PatternAutomaton(PatternTrie trie, const AutomatonLimits& limits) : trie_(std::move(trie)) {
  const std::size_t nodes = trie_.node_count();
  // The sizes first: the trie with its links, then the dense table if it is
  // small enough.
  if (nodes >= kMostStates || nodes > limits.most_bytes / PatternTrie::kCompactBytesPerNode) OutOfMemory();
  std::size_t classes = 1;
  for (int byte = 0; byte < 256; ++byte)
    if (trie_.ByteUsed(static_cast<unsigned char>(byte))) class_of_[byte] = static_cast<unsigned char>(classes++);
  for (int upper = 'A'; upper <= 'Z'; ++upper) class_of_[upper] = class_of_[upper - 'A' + 'a'];
  while ((std::size_t{1} << row_shift_) < classes) ++row_shift_;

  // The fail links, breadth first: a node's fail target is shallower, so it
  // is known before the node's children need it. With them the output links:
  // per node the next node on the fail chain where a pattern ends, or -1.
  fail_.assign(nodes, 0);
  std::vector<int> output_link(nodes, -1);
  std::vector<int> order;
  order.reserve(nodes);
  for (int child = trie_.FirstChild(0); child >= 0; child = trie_.NextSibling(child)) order.push_back(child);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int node = order[i];
    for (int child = trie_.FirstChild(node); child >= 0; child = trie_.NextSibling(child)) {
      const unsigned char byte = trie_.ByteOf(child);
      int f = fail_[static_cast<std::size_t>(node)];
      int target = trie_.Child(f, byte);
      while (target < 0 && f != 0) {
        f = fail_[static_cast<std::size_t>(f)];
        target = trie_.Child(f, byte);
      }
      const int child_fail = target < 0 ? 0 : target;
      const auto c = static_cast<std::size_t>(child);
      fail_[c] = child_fail;
      output_link[c] = trie_.PatternAt(child_fail) >= 0 ? child_fail : output_link[static_cast<std::size_t>(child_fail)];
      order.push_back(child);
    }
  }

  std::size_t plain = 0;  // nodes where no pattern ends
  for (std::size_t n = 0; n < nodes; ++n)
    plain += (trie_.PatternAt(static_cast<int>(n)) < 0 && output_link[n] < 0) ? 1 : 0;
  // The nodes where only patterns end that ScanAhead leaves out (silent
  // ones) are among those where some pattern ends.
  const std::vector<char> silent = SilentNodes(order, output_link);
  const auto silent_count = static_cast<std::size_t>(std::count(silent.begin(), silent.end(), 1));
  const std::size_t rows = std::bit_ceil(std::bit_ceil(plain) + silent_count) + (nodes - plain - silent_count);
  const std::size_t width = std::size_t{1} << row_shift_;
  const std::size_t compact = nodes * PatternTrie::kCompactBytesPerNode;
  dense_ = rows <= (kMostStates >> row_shift_) && rows <= limits.most_dense_bytes / (width * sizeof(std::uint32_t)) &&
           rows * width * sizeof(std::uint32_t) <= limits.most_bytes - compact;

  std::vector<int> output_index(nodes, -1);
  if (dense_) {
    BuildDense(order, output_link, silent, &output_index);
    fail_ = std::vector<int>();
  } else {
    std::size_t next = 0;
    scan_keeps_.assign(nodes, 0);
    for (std::size_t n = 0; n < nodes; ++n) {
      if (trie_.PatternAt(static_cast<int>(n)) < 0 && output_link[n] < 0) continue;
      output_index[n] = static_cast<int>(next++);
      scan_keeps_[n] = silent[n] == 0 ? 1 : 0;
    }
  }
  output_first_.assign(nodes - plain, -1);
  chain_next_.assign(static_cast<std::size_t>(trie_.pattern_count()), -1);
  for (std::size_t n = 0; n < nodes; ++n) {
    if (output_index[n] < 0) continue;
    const int id = trie_.PatternAt(static_cast<int>(n));
    const int link = output_link[n];
    output_first_[static_cast<std::size_t>(output_index[n])] = id >= 0 ? id : trie_.PatternAt(link);
    if (id >= 0) chain_next_[static_cast<std::size_t>(id)] = link < 0 ? -1 : trie_.PatternAt(link);
  }
  if (!dense_) output_index_ = std::move(output_index);
}

std::vector<char> PatternAutomaton::SilentNodes(const std::vector<int>& order, const std::vector<int>& output_link) const {
  // A node's output link is a node where a pattern ends, and shallower:
  // breadth first, it is done before the node. `all_silent`: every pattern
  // on the chain from the node on is one ScanAhead leaves out.
  const std::size_t nodes = trie_.node_count();
  std::vector<char> all_silent(nodes, 0);
  std::vector<char> silent(nodes, 0);
  for (const int node : order) {
    const auto n = static_cast<std::size_t>(node);
    const int link = output_link[n];
    const bool rest = link < 0 || all_silent[static_cast<std::size_t>(link)] != 0;
    const int id = trie_.PatternAt(node);
    if (id >= 0) {
      all_silent[n] = !trie_.Reported(id) && rest ? 1 : 0;
      silent[n] = all_silent[n];
    } else {
      silent[n] = link >= 0 && rest ? 1 : 0;
    }
  }
  return silent;
}

void PatternAutomaton::BuildDense(const std::vector<int>& order, const std::vector<int>& output_link,
                                  const std::vector<char>& silent, std::vector<int>* output_index) {
  // A state is the start of its row, so a step is one addition and one
  // load. The rows of the nodes where no pattern ends come first (the
  // root's at 0); those of the silent states start at a power of two or
  // later and end at a higher one, where the others where a pattern ends
  // start. So one comparison of the states or-ed together tells whether any
  // of several has a hit, with the silent ones or without. The rows in
  // between are never used.
  const std::size_t nodes = trie_.node_count();
  const unsigned shift = row_shift_;
  const std::size_t width = std::size_t{1} << shift;
  std::size_t plain = 0;
  std::size_t silent_count = 0;
  for (std::size_t n = 0; n < nodes; ++n) {
    if (silent[n] != 0)
      ++silent_count;
    else if (trie_.PatternAt(static_cast<int>(n)) < 0 && output_link[n] < 0)
      ++plain;
  }
  const std::size_t any_start = std::bit_ceil(plain);
  const std::size_t kept_start = std::bit_ceil(any_start + silent_count);
  const std::size_t silent_start = kept_start - silent_count;
  std::vector<std::uint32_t> row_of(nodes);
  std::size_t next_plain = 0;
  std::size_t next_silent = silent_start;
  std::size_t next_kept = kept_start;
  for (std::size_t n = 0; n < nodes; ++n) {
    const bool plain_node = silent[n] == 0 && trie_.PatternAt(static_cast<int>(n)) < 0 && output_link[n] < 0;
    const std::size_t row = plain_node ? next_plain++ : silent[n] != 0 ? next_silent++ : next_kept++;
    if (!plain_node) (*output_index)[n] = static_cast<int>(row - silent_start);
    row_of[n] = static_cast<std::uint32_t>(row << shift);
  }
  table_.assign((kept_start + (nodes - plain - silent_count)) << shift, 0);
  // The root's row: its children, else the root. Then breadth first: a
  // node's row is its fail target's (complete, as that is shallower) with
  // its own children put in.
  auto put_children = [&](int node, std::uint32_t* row) {
    for (int child = trie_.FirstChild(node); child >= 0; child = trie_.NextSibling(child))
      row[class_of_[trie_.ByteOf(child)]] = row_of[static_cast<std::size_t>(child)];
  };
  put_children(0, table_.data());
  for (const int node : order) {
    std::uint32_t* row = table_.data() + row_of[static_cast<std::size_t>(node)];
    std::copy_n(table_.data() + row_of[static_cast<std::size_t>(fail_[static_cast<std::size_t>(node)])], width, row);
    put_children(node, row);
  }
  output_from_ = static_cast<std::uint32_t>(silent_start << shift);
  kept_from_ = static_cast<std::uint32_t>(kept_start << shift);
  any_output_from_ = static_cast<std::uint32_t>(any_start << shift);
}

std::uint32_t PatternAutomaton::CompactStep(std::uint32_t node, unsigned char byte) const {
  const auto lowered = static_cast<unsigned char>(LowerAscii(static_cast<char>(byte)));
  if (!trie_.ByteUsed(lowered)) return 0;
  auto at = static_cast<int>(node);
  for (;;) {
    const int child = trie_.Child(at, lowered);
    if (child >= 0) return static_cast<std::uint32_t>(child);
    if (at == 0) return 0;
    at = fail_[static_cast<std::size_t>(at)];
  }
}

FoundPatterns::FoundPatterns(const PatternAutomaton& automaton)
    : automaton_(automaton),
      seen_(static_cast<std::size_t>(automaton.pattern_count()), 0),
      output_seen_(automaton.output_count(), 0) {}

void FoundPatterns::Begin() {
  found_.clear();
  if (++result_number_ == 0) {
    // After 2^32 results the stamps start again from a clean slate.
    std::fill(seen_.begin(), seen_.end(), 0);
    std::fill(output_seen_.begin(), output_seen_.end(), 0);
    result_number_ = 1;
  }
}

void FoundPatterns::AddNewState(std::size_t index) {
  // A pattern already in the result came with the rest of its chain.
  output_seen_[index] = result_number_;
  for (int id = automaton_.FirstPatternOf(index); id >= 0; id = automaton_.NextPatternOf(id)) {
    std::uint32_t& seen = seen_[static_cast<std::size_t>(id)];
    if (seen == result_number_) break;
    seen = result_number_;
    found_.push_back(id);
  }
}

const std::vector<int>& FoundPatterns::Scan(std::string_view text) {
  Begin();
  std::uint32_t state = 0;
  for (char c : text) {
    state = automaton_.Step(state, static_cast<unsigned char>(c));
    if (automaton_.IsOutput(state)) AddState(state);
  }
  return found_;
}

namespace {

using Hit = PatternAutomaton::Hit;

// One part: the state after bytes [begin, end) of `data` from `state`, and
// the hits of the states from `keep_from` on stored from `out` on. A hit is
// stored at every byte and kept when the state says so, which costs less than a branch that the processor
// cannot foretell.
std::uint32_t ScanOne(const std::uint32_t* table, const unsigned char* class_of, std::uint32_t keep_from,
                      const unsigned char* data, std::size_t begin, std::size_t end, std::uint32_t state,
                      Hit** out) {
  Hit* next = *out;
  for (std::size_t i = begin; i < end; ++i) {
    state = table[state + class_of[data[i]]];
    next->bits = (static_cast<std::uint64_t>(i) << 32) | state;
    next += state >= keep_from ? 1 : 0;
  }
  *out = next;
  return state;
}

// kParts parts of `length` bytes each, part k starting at `data` + k *
// stride (kStride when that is not 0), in step. The hits of the states from
// `keep_from` on get their offsets from `data` and go to out[k]; no state
// below `any_from`, a power of two, has one. Each step loads its byte of
// every part on its own: the parts' states then stay in registers.
template <std::size_t kStride>
void ScanParts(const std::uint32_t* table, const unsigned char* class_of, std::uint32_t any_from, std::uint32_t keep_from,
               const unsigned char* data, std::size_t stride, std::size_t length, std::uint32_t* states,
               Hit** out) {
  const std::size_t d = kStride != 0 ? kStride : stride;
  std::uint32_t s[kParts];
  for (int k = 0; k < kParts; ++k) s[k] = states[k];
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t any = 0;
    for (int k = 0; k < kParts; ++k) {
      s[k] = table[s[k] + class_of[data[i + static_cast<std::size_t>(k) * d]]];
      any |= s[k];
    }
    // One test for all: in most steps none of them has a hit.
    if (any < any_from) continue;
    for (int k = 0; k < kParts; ++k) {
      out[k]->bits = (static_cast<std::uint64_t>(i + static_cast<std::size_t>(k) * d) << 32) | s[k];
      out[k] += s[k] >= keep_from ? 1 : 0;
    }
  }
  for (int k = 0; k < kParts; ++k) states[k] = s[k];
}

}  // namespace

std::size_t PatternAutomaton::ScanAhead(std::string_view bytes, std::uint32_t* state, Hit* hits,
                                        bool with_left_out) const {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (!dense_) {
    // The trie and its fail links: one byte after the other.
    std::uint32_t s = *state;
    Hit* out = hits;
    for (std::size_t i = 0; i < size; ++i) {
      s = CompactStep(s, data[i]);
      out->bits = (static_cast<std::uint64_t>(i) << 32) | s;
      out += with_left_out ? (output_index_[s] >= 0 ? 1 : 0) : scan_keeps_[s];
    }
    *state = s;
    return static_cast<std::size_t>(out - hits);
  }
  const std::uint32_t* table = table_.data();
  const unsigned char* class_of = class_of_;
  const std::size_t longest = trie_.longest();
  const std::uint32_t keep_from = with_left_out ? output_from_ : kept_from_;
  const std::uint32_t any_from = with_left_out ? any_output_from_ : kept_from_;
  if (size < kSmallestSplit || longest == 0) {
    Hit* out = hits;
    *state = ScanOne(table, class_of, keep_from, data, 0, size, *state, &out);
    return static_cast<std::size_t>(out - hits);
  }

  // Parts after the first start from the root a little before their start:
  // a pattern that ends in the part begins at most longest - 1 bytes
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
    for (std::size_t i = at - std::min(at, longest - 1); i < at; ++i) warm = table[warm + class_of[data[i]]];
    s[k] = warm;
    out[k] = hits + at;
  }
  if (part == kFixedPart)
    ScanParts<kFixedPart>(table, class_of, any_from, keep_from, data, part, part, s, out);
  else if (part == kFixedPart / 4)
    ScanParts<kFixedPart / 4>(table, class_of, any_from, keep_from, data, part, part, s, out);
  else
    ScanParts<0>(table, class_of, any_from, keep_from, data, part, part, s, out);
  // The last part's few bytes beyond the others', then the hits of all
  // parts closed up.
  s[kParts - 1] = ScanOne(table, class_of, keep_from, data, part * kParts, size, s[kParts - 1], &out[kParts - 1]);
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
