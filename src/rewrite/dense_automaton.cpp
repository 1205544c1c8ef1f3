#include "rewrite/dense_automaton.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vandrel {

namespace {

// A buffer is scanned in kParts parts at once, each a chain of lookups
// that does not wait for the others. Below kSmallestSplit bytes it is
// scanned in one part: the parts would be too short to pay for starting
// them. A buffer of kParts * kFixedPart bytes (as the rewriting scans ahead)
// or a quarter of that has its parts at fixed distances, which saves a
// register per part.
constexpr int kParts = 8;  // the unroll pragmas below name it
constexpr std::size_t kSmallestSplit = 8192;
constexpr std::size_t kFixedPart = 4096;

// Bytes that occur in no pattern share class 0; the others get a class of
// their own (upper-case letters that of their lower-case twin).
struct ByteClasses {
  unsigned char class_of[256] = {};
  unsigned row_shift = 0;  // rows of 2^row_shift columns hold them all
};

ByteClasses ClassesOf(const PatternTrie& trie) {
  ByteClasses classes;
  std::size_t count = 1;
  for (int byte = 0; byte < 256; ++byte)
    if (trie.ByteUsed(static_cast<unsigned char>(byte))) classes.class_of[byte] = static_cast<unsigned char>(count++);
  for (int upper = 'A'; upper <= 'Z'; ++upper) classes.class_of[upper] = classes.class_of[upper - 'A' + 'a'];
  while ((std::size_t{1} << classes.row_shift) < count) ++classes.row_shift;
  return classes;
}

// The rows: those of the plain states, unused ones up to a power of two,
// those of the silent states up to the next power of two, then the others.
struct RowPlan {
  std::size_t any_start;     // the first row that may be an output state's
  std::size_t silent_start;  // the first silent state's row
  std::size_t kept_start;    // the first row of the other output states
  std::size_t rows;
};

RowPlan PlanRows(const PatternTrie& trie, const TrieLinks& links) {
  RowPlan plan;
  plan.any_start = std::bit_ceil(links.plain);
  plan.kept_start = std::bit_ceil(plan.any_start + links.silent_count);
  plan.silent_start = plan.kept_start - links.silent_count;
  plan.rows = plan.kept_start + (trie.node_count() - links.plain - links.silent_count);
  return plan;
}

}  // namespace

bool DenseAutomaton::Fits(const PatternTrie& trie, const TrieLinks& links, const AutomatonLimits& limits) {
  const unsigned shift = ClassesOf(trie).row_shift;
  const std::size_t rows = PlanRows(trie, links).rows;
  const std::size_t row_bytes = (std::size_t{1} << shift) * sizeof(std::uint32_t);
  const std::size_t compact = trie.node_count() * PatternTrie::kCompactBytesPerNode;
  return rows <= (kMostAutomatonStates >> shift) && rows <= limits.most_dense_bytes / row_bytes &&
         rows * row_bytes <= limits.most_bytes - compact;
}

std::vector<std::uint32_t> DenseAutomaton::Build(const PatternTrie& trie, const TrieLinks& links) {
  const ByteClasses classes = ClassesOf(trie);
  std::copy(std::begin(classes.class_of), std::end(classes.class_of), class_of_);
  row_shift_ = classes.row_shift;
  longest_ = trie.longest();
  const std::size_t nodes = trie.node_count();
  const unsigned shift = row_shift_;
  const std::size_t width = std::size_t{1} << shift;
  const RowPlan plan = PlanRows(trie, links);
  std::vector<std::uint32_t> row_of(nodes);
  std::size_t next_plain = 0;
  std::size_t next_silent = plan.silent_start;
  std::size_t next_kept = plan.kept_start;
  for (std::size_t n = 0; n < nodes; ++n) {
    const bool plain = links.silent[n] == 0 && links.Plain(trie, n);
    const std::size_t row = plain ? next_plain++ : links.silent[n] != 0 ? next_silent++ : next_kept++;
    row_of[n] = static_cast<std::uint32_t>(row << shift);
  }
  table_.assign(plan.rows << shift, 0);
  // The root's row: its children, else the root. Then breadth first: a
  // node's row is its fail target's (complete, as that is shallower) with
  // its own children put in. The rows between the plain and the silent
  // states are never used.
  auto put_children = [&](int node, std::uint32_t* row) {
    for (int child = trie.FirstChild(node); child >= 0; child = trie.NextSibling(child))
      row[class_of_[trie.ByteOf(child)]] = row_of[static_cast<std::size_t>(child)];
  };
  put_children(0, table_.data());
  for (const int node : links.order) {
    std::uint32_t* row = table_.data() + row_of[static_cast<std::size_t>(node)];
    std::copy_n(table_.data() + row_of[static_cast<std::size_t>(links.fail[static_cast<std::size_t>(node)])], width, row);
    put_children(node, row);
  }
  output_from_ = static_cast<std::uint32_t>(plan.silent_start << shift);
  kept_from_ = static_cast<std::uint32_t>(plan.kept_start << shift);
  any_output_from_ = static_cast<std::uint32_t>(plan.any_start << shift);
  return row_of;
}

void DenseAutomaton::NumberOutputs(AutomatonHit* hits, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i)
    hits[i].bits = (hits[i].bits & ~std::uint64_t{0xffffffff}) | OutputIndex(hits[i].output());
}

namespace {

using Hit = AutomatonHit;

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
  // The loops over the parts are unrolled at every level of optimisation
  // (-O2 as Debian's packages are built, not -O3 alone): only then do the
  // parts' states stay in registers, which takes a third off the scan.
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t any = 0;
#pragma GCC unroll 8
    for (int k = 0; k < kParts; ++k) {
      s[k] = table[s[k] + class_of[data[i + static_cast<std::size_t>(k) * d]]];
      any |= s[k];
    }
    // One test for all: in most steps none of them has a hit.
    if (any < any_from) continue;
#pragma GCC unroll 8
    for (int k = 0; k < kParts; ++k) {
      out[k]->bits = (static_cast<std::uint64_t>(i + static_cast<std::size_t>(k) * d) << 32) | s[k];
      out[k] += s[k] >= keep_from ? 1 : 0;
    }
  }
  for (int k = 0; k < kParts; ++k) states[k] = s[k];
}

}  // namespace

std::size_t DenseAutomaton::ScanAhead(std::string_view bytes, std::uint32_t* state, Hit* hits,
                                      bool with_left_out) const {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::uint32_t* table = table_.data();
  const unsigned char* class_of = class_of_;
  const std::size_t longest = longest_;
  const std::uint32_t keep_from = with_left_out ? output_from_ : kept_from_;
  const std::uint32_t any_from = with_left_out ? any_output_from_ : kept_from_;
  if (size < kSmallestSplit || longest == 0) {
    Hit* out = hits;
    *state = ScanOne(table, class_of, keep_from, data, 0, size, *state, &out);
    NumberOutputs(hits, static_cast<std::size_t>(out - hits));
    return static_cast<std::size_t>(out - hits);
  }

  // Parts after the first start from the root a little before their start
  // (or from the piece's start, where that is nearer):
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
    // Closer to the piece's start than that, from the state carried into
    // the piece: a pattern may have begun in the piece before.
    std::uint32_t warm = at < longest - 1 ? *state : 0;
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
  NumberOutputs(hits, total);
  return total;
}

}  // namespace vandrel
