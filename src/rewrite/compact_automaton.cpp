/*
 * Matches by walking the trie and its fail links: ScanAhead calls Step for each byte and carries
 * the state from one buffer to the next through `state`.
 */
#include "rewrite/compact_automaton.h"

#include "base/ascii.h"

namespace vandrel {

std::uint32_t CompactAutomaton::Step(std::uint32_t node, unsigned char byte) const {
  const auto lowered = static_cast<unsigned char>(LowerAscii(static_cast<char>(byte)));
  // No node has a child on such a byte, so every chain of fail links would end at the root anyway.
  if (!trie_->ByteUsed(lowered)) return 0;
  auto at = static_cast<int>(node);
  for (;;) {
    const int child = trie_->Child(at, lowered);
    if (child >= 0) return static_cast<std::uint32_t>(child);
    if (at == 0) return 0;
    at = fail_[static_cast<std::size_t>(at)];
  }
}

std::size_t CompactAutomaton::ScanAhead(std::string_view bytes, std::uint32_t* state, AutomatonHit* hits,
                                        bool with_left_out) const {
  // One byte after the other; a hit is stored at every byte and kept when
  // the state says so.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::uint32_t s = *state;
  AutomatonHit* out = hits;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    s = Step(s, data[i]);
    const int index = output_index_[s];
    // The store comes before the decision to keep it, so `hits` needs room for one entry per byte.
    out->bits = (static_cast<std::uint64_t>(i) << 32) | static_cast<std::uint32_t>(index);
    out += with_left_out ? (index >= 0 ? 1 : 0) : scan_keeps_[s];
  }
  *state = s;
  return static_cast<std::size_t>(out - hits);
}

}  // namespace vandrel
