#include "platform/code_page.h"

#include <array>
#include <stdexcept>

namespace vandrel {

namespace {

enum class Target { kCp866, kCp1251, kUtf8 };

// The byte of one Cyrillic letter in a code page, given as its offset from
// U+0410 (А), or Ё / ё.
unsigned char CyrillicByte(char32_t letter, Target target) {
  const bool cp866 = target == Target::kCp866;
  if (letter == U'Ё') return cp866 ? 0xF0 : 0xA8;
  if (letter == U'ё') return cp866 ? 0xF1 : 0xB8;
  unsigned offset = static_cast<unsigned>(letter - U'А');  // 0..63: А..я
  if (!cp866) return static_cast<unsigned char>(0xC0 + offset);
  if (offset < 48) return static_cast<unsigned char>(0x80 + offset);  // А..Я, а..п
  return static_cast<unsigned char>(0xE0 + offset - 48);              // р..я
}

// One walk over the text for every target, so that UTF-8 output accepts
// exactly the characters that the code pages can carry.
std::string Convert(std::string_view utf8, Target target) {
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
    if ((trail & 0xC0) != 0x80) throw std::invalid_argument("not a two-byte UTF-8 character");
    char32_t letter = static_cast<char32_t>(((lead & 0x1F) << 6) | (trail & 0x3F));
    bool cyrillic = (letter >= U'А' && letter <= U'я') || letter == U'Ё' || letter == U'ё';
    if (!cyrillic) throw std::invalid_argument("not a Cyrillic letter");
    if (target == Target::kUtf8)
      out.append(utf8.substr(i, 2));
    else
      out += static_cast<char>(CyrillicByte(letter, target));
    i += 2;
  }
  return out;
}

// Code page 866 back to the letters, 0 for a byte that is no letter: built
// from CyrillicByte, so both ways keep to one table.
std::array<char32_t, 128> Cp866Letters() {
  std::array<char32_t, 128> letters{};
  for (char32_t letter = U'А'; letter <= U'я'; ++letter) letters[CyrillicByte(letter, Target::kCp866) - 0x80] = letter;
  for (char32_t letter : {U'Ё', U'ё'}) letters[CyrillicByte(letter, Target::kCp866) - 0x80] = letter;
  return letters;
}

}  // namespace

std::wstring Cp866ToWide(std::string_view cp866) {
  static const std::array<char32_t, 128> letters = Cp866Letters();
  std::wstring wide;
  wide.reserve(cp866.size());
  for (char c : cp866) {
    auto byte = static_cast<unsigned char>(c);
    char32_t character = byte < 0x80 ? byte : letters[byte - 0x80];
    if (byte >= 0x80 && character == 0) throw std::invalid_argument("not a Cyrillic letter of code page 866");
    wide += static_cast<wchar_t>(character);
  }
  return wide;
}

std::string ConsoleRussian(std::string_view utf8, bool as_utf8) {
  return Convert(utf8, as_utf8 ? Target::kUtf8 : Target::kCp866);
}
std::string ConsoleRussian(std::string_view utf8) { return ConsoleRussian(utf8, TextIsUtf8()); }

std::string NotesRussian(std::string_view utf8, NotesEncoding encoding) {
  return Convert(utf8, encoding == NotesEncoding::kCp1251 ? Target::kCp1251 : Target::kUtf8);
}

std::string_view NotesPreamble(NotesEncoding encoding) {
  return encoding == NotesEncoding::kUtf8WithByteOrderMark ? std::string_view("\uFEFF") : std::string_view();
}

}  // namespace vandrel
