// Byte-string helpers shared by the whole tool. Positions are 1-based and 0
// means "not found".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

// Maps "A".."Z" to "a".."z" and leaves every other byte, 128 and up included.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string LowerAscii(std::string_view text);

// Position of the first occurrence of `needle` in `text`; always 0 for an
// empty needle.
std::size_t PosOf(std::string_view needle, std::string_view text);

// Position of the n-th occurrence of `needle` in `text`, overlapping
// occurrences counted ("aa" occurs in "aaa" at 1 and 2). 0 when n < 1, the
// needle is empty, or there are fewer than n occurrences.
std::size_t NthPos(std::string_view needle, std::string_view text, long long n);

}  // namespace vandrel
