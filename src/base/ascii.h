// The letter case rule of the whole tool: every case-insensitive comparison
// or search lowers both sides with LowerAscii and compares bytes. Kept in
// the layer that every part builds on, so that the file system, the program
// look-up and the rewriting share this one definition.
#pragma once

#include <string>
#include <string_view>

namespace vandrel {

// Maps "A".."Z" to "a".."z" and leaves every other byte, 128 and up included.
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string LowerAscii(std::string_view text);

// Whether `a` and `b` are equal after LowerAscii.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace vandrel
