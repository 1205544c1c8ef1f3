// Test code: the code page bytes of the tool's Russian texts, worked out
// here on their own from the layout of the two code pages rather than by the
// product's conversion, for the tests to expect. ASCII passes unchanged;
// any character but the Cyrillic letters А..я, Ё and ё throws
// std::invalid_argument.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vandrel::testing {

enum class CodePage { k866, k1251 };

inline std::string InCodePage(std::string_view utf8, CodePage page) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += utf8[i];
      continue;
    }
    if ((lead & 0xE0) != 0xC0 || i + 1 >= utf8.size()) throw std::invalid_argument("not a Cyrillic letter");
    const unsigned code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    const bool cp866 = page == CodePage::k866;
    unsigned byte = 0;
    if (code == 0x401) {  // Ё
      byte = cp866 ? 0xF0 : 0xA8;
    } else if (code == 0x451) {  // ё
      byte = cp866 ? 0xF1 : 0xB8;
    } else if (code >= 0x410 && code <= 0x44F) {
      // А..я in order; code page 866 has р..я apart, after the box drawing.
      const unsigned k = code - 0x410;
      byte = cp866 ? (k < 48 ? 0x80 + k : 0xE0 + (k - 48)) : 0xC0 + k;
    } else {
      throw std::invalid_argument("not a Cyrillic letter");
    }
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

inline std::string ToCp866(std::string_view utf8) { return InCodePage(utf8, CodePage::k866); }
inline std::string ToCp1251(std::string_view utf8) { return InCodePage(utf8, CodePage::k1251); }

}  // namespace vandrel::testing
