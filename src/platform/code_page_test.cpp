#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/code_page_tables.h"
#include "support/code_pages.h"
#include "support/utf8.h"

namespace vandrel {
namespace {

// Takes ints because a value such as 0x80 in a braced list of char would be a narrowing error
// where char is signed; the cast is made here instead.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// The conversion as the build runs it, here at run time.
struct Converted {
  Conversion result;
  std::string bytes;
};

Converted Convert(std::string_view utf8, CodePage page) {
  std::string out(utf8.size(), '\0');
  std::size_t size = 0;
  const Conversion result = ToCodePage(utf8, page, out.data(), &size);
  out.resize(size);
  return {result, out};
}

std::string In866(std::string_view utf8) { return Convert(utf8, CodePage::k866).bytes; }
std::string In1251(std::string_view utf8) { return Convert(utf8, CodePage::k1251).bytes; }

using testing::Utf8Of;

TEST(CodePageTest, AlphabetEdgesAndYo) {
  // А Я а п р я Ё ё
  EXPECT_EQ(In866("АЯапряЁё"), Bytes({0x80, 0x9F, 0xA0, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1}));
  EXPECT_EQ(In1251("АЯапряЁё"), Bytes({0xC0, 0xDF, 0xE0, 0xEF, 0xF0, 0xFF, 0xA8, 0xB8}));
}

TEST(CodePageTest, AsciiPassesAndWordsConvert) {
  EXPECT_EQ(In866("Ошибка! x.txt "), Bytes({0x8E, 0xE8, 0xA8, 0xA1, 0xAA, 0xA0}) + "! x.txt ");
  EXPECT_EQ(In1251("Всё"), Bytes({0xC2, 0xF1, 0xB8}));
  EXPECT_EQ(In866(std::string("a\0b\x7F", 4)), std::string("a\0b\x7F", 4));
}

TEST(CodePageTest, EachCodePageTakesItsOwnCharactersOnly) {
  static const struct {
    const char* utf8;
    CodePage page;
    Conversion result;
    std::string bytes;  // when done
  } cases[] = {
      {"é", CodePage::k866, Conversion::kNotInCodePage, ""},
      {"é", CodePage::k1251, Conversion::kNotInCodePage, ""},
      {"a — b", CodePage::k866, Conversion::kNotInCodePage, ""},  // an em dash
      {"a — b", CodePage::k1251, Conversion::kDone, Bytes({'a', ' ', 0x97, ' ', 'b'})},
      {"«Ё»", CodePage::k1251, Conversion::kDone, Bytes({0xAB, 0xA8, 0xBB})},
      {"╬", CodePage::k866, Conversion::kDone, Bytes({0xCE})},  // box drawing
      {"╬", CodePage::k1251, Conversion::kNotInCodePage, ""},
      {"№", CodePage::k866, Conversion::kDone, Bytes({0xFC})},
      {"😀", CodePage::k866, Conversion::kNotInCodePage, ""},  // four bytes of UTF-8
  };
  for (const auto& c : cases) {
    const Converted converted = Convert(c.utf8, c.page);
    EXPECT_EQ(converted.result, c.result) << c.utf8;
    if (c.result == Conversion::kDone) {
      EXPECT_EQ(converted.bytes, c.bytes) << c.utf8;
    }
  }
}

TEST(CodePageTest, TextsThatAreNoUtf8AreTold) {
  static const char* const cases[] = {
      "\xD0",          // cut short
      "\xD0\x41",      // no trail byte
      "a\x80",         // a trail byte alone
      "\xC0\xAF",      // "/" in two bytes
      "\xE0\x80\xAF",  // "/" in three bytes
      "\xED\xA0\x80",  // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
  };
  for (CodePage page : {CodePage::k866, CodePage::k1251})
    for (const char* text : cases) EXPECT_EQ(Convert(text, page).result, Conversion::kNotUtf8) << text;
}

TEST(CodePageTest, RussianTextsAgreeWithTheTestsOwnTable) {
  static const char* const texts[] = {
      "Ошибка! Файл needfiles.txt или renfiles.txt не существует. ",
      " Всё хорошо, кажется, все файлы существуют. Модифицирую их ... ",
      "Между FuC и путем не должно быть пробелов, примерно так: -FuC:\\mylibs.",
      "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя",
  };
  for (const char* text : texts) {
    EXPECT_EQ(In866(text), testing::ToCp866(text)) << text;
    EXPECT_EQ(In1251(text), testing::ToCp1251(text)) << text;
  }
}

// Every character of a table goes back to its byte: no character is in a
// table twice, and the reading of UTF-8 agrees with the table for two- and
// three-byte characters alike.
TEST(CodePageTest, EveryCharacterOfATableConvertsToItsByte) {
  for (CodePage page : {CodePage::k866, CodePage::k1251}) {
    const CodePageUpperHalf& upper = UpperHalfOf(page);
    for (std::size_t i = 0; i < upper.size(); ++i) {
      if (upper[i] == 0) continue;
      const Converted converted = Convert(Utf8Of(upper[i]), page);
      EXPECT_EQ(converted.result, Conversion::kDone) << i;
      EXPECT_EQ(converted.bytes, std::string(1, static_cast<char>(0x80 + i))) << i;
    }
  }
  EXPECT_EQ(kCp1251UpperHalf[0x98 - 0x80], 0);  // the one byte 1251 leaves unused
}

TEST(CodePageTest, OnlyTheMarkedEncodingHasAPreamble) {
  EXPECT_EQ(NotesPreamble(NotesEncoding::kUtf8WithByteOrderMark), Bytes({0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(NotesPreamble(NotesEncoding::kUtf8), "");
  EXPECT_EQ(NotesPreamble(NotesEncoding::kCp1251), "");
}

TEST(CodePageTest, Cp866BackToTheCharacters) {
  // Every letter and the ASCII around them come back as they went in.
  const std::wstring letters =
      L"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  EXPECT_EQ(Cp866ToWide(In866("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя")), letters);
  EXPECT_EQ(Cp866ToWide(In866("Файл ..\\x.pas, Y/N\r\n")), L"Файл ..\\x.pas, Y/N\r\n");
  EXPECT_EQ(Cp866ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
  EXPECT_EQ(Cp866ToWide(Bytes({0x80, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1})), L"АпряЁё");
  // Box drawing, the letters of other alphabets, the no-break space.
  EXPECT_EQ(Cp866ToWide(Bytes({0xB0, 0xDF, 0xF2, 0xF7, 0xFF})), L"░▀Єў\u00A0");
}

}  // namespace
}  // namespace vandrel
