// The letter case rule of the whole tool: every case-insensitive comparison
// or search lowers both sides with LowerAscii and compares bytes.
#pragma once

#include <string>
#include <string_view>

namespace vandrel {

// Maps "A".."Z" to "a".."z" and leaves every other byte, 128 and up included.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string LowerAscii(std::string_view text);

}  // namespace vandrel
