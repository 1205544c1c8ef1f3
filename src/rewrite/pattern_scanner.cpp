#include "rewrite/pattern_scanner.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/failure.h"

namespace vandrel {

PatternAutomaton::PatternAutomaton(PatternTrie trie, const AutomatonLimits& limits)
    : trie_(std::move(trie)), kind_(Build(limits)) {}

PatternAutomaton::Kind PatternAutomaton::Build(const AutomatonLimits& limits) {
  // The sizes first: the trie with its links, then the dense table if it is
  // small enough.
  const std::size_t nodes = trie_.node_count();
  if (nodes >= kMostAutomatonStates || nodes > limits.most_bytes / PatternTrie::kCompactBytesPerNode)
    Fail("EOutOfMemory", "Out of memory");
  TrieLinks links = LinkTrie(trie_);
  output_first_.assign(nodes - links.plain, -1);
  chain_next_.assign(static_cast<std::size_t>(trie_.pattern_count()), -1);
  auto chain = [&](std::size_t node, std::size_t index) { ChainOutput(links, node, index); };
  if (DenseAutomaton::Fits(trie_, links, limits)) return Kind(std::in_place_type<DenseAutomaton>, trie_, links, chain);
  return Kind(std::in_place_type<CompactAutomaton>, trie_, links, chain);
}

void PatternAutomaton::ChainOutput(const TrieLinks& links, std::size_t node, std::size_t index) {
  const int id = trie_.PatternAt(static_cast<int>(node));
  const int link = links.output_link[node];
  output_first_[index] = id >= 0 ? id : trie_.PatternAt(link);
  if (id >= 0) chain_next_[static_cast<std::size_t>(id)] = link < 0 ? -1 : trie_.PatternAt(link);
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

void FoundPatterns::AddNewOutput(std::size_t index) {
  // A pattern already in the result came with the rest of its chain.
  output_seen_[index] = result_number_;
  for (int id = automaton_.FirstPatternOf(index); id >= 0; id = automaton_.NextPatternOf(id)) {
    std::uint32_t& seen = seen_[static_cast<std::size_t>(id)];
    if (seen == result_number_) break;
    seen = result_number_;
    found_.push_back(id);
  }
}

namespace {

// A text at least this long is scanned by ScanAhead(), a piece of
// kLongTextPiece bytes at a time: it works on several parts of a piece at
// once, which pays for itself only on long texts.
constexpr std::size_t kLongText = std::size_t{16} << 10;
constexpr std::size_t kLongTextPiece = std::size_t{32} << 10;

}  // namespace

const std::vector<int>& FoundPatterns::Scan(std::string_view text) {
  Begin();
  if (text.size() >= kLongText) {
    if (!hits_) hits_ = std::make_unique_for_overwrite<PatternAutomaton::Hit[]>(kLongTextPiece);
    std::uint32_t state = 0;
    for (std::size_t at = 0; at < text.size(); at += kLongTextPiece) {
      const std::size_t count =
          automaton_.ScanAhead(text.substr(at, kLongTextPiece), &state, hits_.get(), /*with_left_out=*/true);
      Add(hits_.get(), count);
    }
    return found_;
  }
  automaton_.WithKind([&](const auto& kind) {
    std::uint32_t state = 0;
    for (const char c : text) {
      state = kind.Step(state, static_cast<unsigned char>(c));
      if (kind.IsOutput(state)) AddOutput(kind.OutputIndex(state));
    }
  });
  return found_;
}

}  // namespace vandrel
