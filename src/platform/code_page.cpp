#include "platform/code_page.h"

#include <stdexcept>

namespace vandrel {

namespace {

// The byte of one Cyrillic letter, given as its offset from U+0410 (А), or
// Ё / ё; `cp866` chooses the table.
unsigned char CyrillicByte(char32_t letter, bool cp866) {
  if (letter == U'Ё') return cp866 ? 0xF0 : 0xA8;
  if (letter == U'ё') return cp866 ? 0xF1 : 0xB8;
  unsigned offset = static_cast<unsigned>(letter - U'А');  // 0..63: А..я
  if (!cp866) return static_cast<unsigned char>(0xC0 + offset);
  if (offset < 48) return static_cast<unsigned char>(0x80 + offset);  // А..Я, а..п
  return static_cast<unsigned char>(0xE0 + offset - 48);              // р..я
}

std::string Convert(std::string_view utf8, bool cp866) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    if ((lead & 0xE0) != 0xC0 || i + 1 >= utf8.size())
      throw std::invalid_argument("not a two-byte UTF-8 character");
    auto trail = static_cast<unsigned char>(utf8[i + 1]);
    char32_t letter = static_cast<char32_t>(((lead & 0x1F) << 6) | (trail & 0x3F));
    bool cyrillic = (letter >= U'А' && letter <= U'я') || letter == U'Ё' || letter == U'ё';
    if (!cyrillic) throw std::invalid_argument("not a Cyrillic letter");
    out += static_cast<char>(CyrillicByte(letter, cp866));
    i += 2;
  }
  return out;
}

}  // namespace

std::string ToCp866(std::string_view utf8) { return Convert(utf8, true); }
std::string ToCp1251(std::string_view utf8) { return Convert(utf8, false); }

}  // namespace vandrel
