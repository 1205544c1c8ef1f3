// The mode keywords of the rewriting, in one table: each is a plain
// substring, found after LowerAscii, that sends the header mode to the
// header or to the body. Everything that depends on the keywords (their
// count, the sets of them, the widths that hold those sets) is derived from
// this table, so a new keyword is one more line here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace vandrel {

// Where a mode keyword sends the mode. In a line that holds keywords of
// both kinds the body wins.
enum class SendsTo { kHeader, kBody };

struct ModeWord {
  std::string_view text;
  SendsTo sends_to;
};

constexpr ModeWord kModeWords[] = {
    {"uses", SendsTo::kHeader},  {"unit ", SendsTo::kHeader},         {"var", SendsTo::kBody},
    {"const", SendsTo::kBody},   {"resourcestring", SendsTo::kBody}, {"begin", SendsTo::kBody},
    {"end of uses", SendsTo::kBody},
};
constexpr std::size_t kModeWordCount = std::size(kModeWords);

// They are compared with lowered text, so they are written lowered.
constexpr bool ModeWordsLowered() {
  for (const ModeWord& word : kModeWords)
    for (const char c : word.text)
      if (c >= 'A' && c <= 'Z') return false;
  return true;
}
static_assert(ModeWordsLowered(), "a mode keyword must be written in lower case");

// The smallest unsigned type of at least `bits` bits.
template <std::size_t bits>
using UnsignedOfBits =
    std::conditional_t<bits <= 8, std::uint8_t,
                       std::conditional_t<bits <= 16, std::uint16_t,
                                          std::conditional_t<bits <= 32, std::uint32_t, std::uint64_t>>>;

// A set of mode keywords: bit i for keyword i of the table.
using ModeWordSet = UnsignedOfBits<kModeWordCount>;
static_assert(kModeWordCount <= 63, "a set of the mode keywords and one more bit must fit 64 bits");
constexpr ModeWordSet kAllModeWords = static_cast<ModeWordSet>((std::uint64_t{1} << kModeWordCount) - 1);
constexpr ModeWordSet ModeWordBit(std::size_t word) { return static_cast<ModeWordSet>(std::uint64_t{1} << word); }

}  // namespace vandrel
