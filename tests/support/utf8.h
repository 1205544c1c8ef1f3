// Test code: one character of the Basic Multilingual Plane written in
// UTF-8, for the tests that read code page bytes back as text.
#pragma once

#include <string>

namespace vandrel::testing {

inline std::string Utf8Of(char16_t character) {
  std::string utf8;
  if (character < 0x80) {
    utf8 += static_cast<char>(character);
  } else if (character < 0x800) {
    utf8 += static_cast<char>(0xC0 | (character >> 6));
    utf8 += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    utf8 += static_cast<char>(0xE0 | (character >> 12));
    utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (character & 0x3F));
  }
  return utf8;
}

}  // namespace vandrel::testing
