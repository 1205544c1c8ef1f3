/*
 * Pins the conversions from UTF-8 to code pages 866 and 1251, and the way back from 866. Expected
 * bytes are written out by hand or come from the helpers in testing, so a slip in the tested
 * mapping is not repeated in the expectation. The way back is fed both from ConsoleRussian and
 * from raw bytes. Every call names its encoding, so the results do not depend on the locale of the
 * run.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/code_pages.h"

namespace vandrel {
namespace {

// Takes ints because a value such as 0x80 in a braced list of char would be a narrowing error
// where char is signed; the cast is made here instead.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// Code page 866 splits the small letters: п is 0xAF but р is 0xE0, so the sample has the letters
// on both sides of the gap.
TEST(CodePageTest, AlphabetEdgesAndYo) {
  // А Я а п р я Ё ё
  EXPECT_EQ(ConsoleRussian("АЯапряЁё", /*as_utf8=*/false),
            Bytes({0x80, 0x9F, 0xA0, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1}));
  // Code page 1251 has no such gap: А..я fill 0xC0 to 0xFF in one run, and Ё and ё lie outside it.
  EXPECT_EQ(NotesRussian("АЯапряЁё", NotesEncoding::kCp1251),
            Bytes({0xC0, 0xDF, 0xE0, 0xEF, 0xF0, 0xFF, 0xA8, 0xB8}));
}

TEST(CodePageTest, AsciiPassesAndWordsConvert) {
  EXPECT_EQ(ConsoleRussian("Ошибка! x.txt ", /*as_utf8=*/false),
            Bytes({0x8E, 0xE8, 0xA8, 0xA1, 0xAA, 0xA0}) + "! x.txt ");
  EXPECT_EQ(NotesRussian("Всё", NotesEncoding::kCp1251), Bytes({0xC2, 0xF1, 0xB8}));
}

TEST(CodePageTest, OtherCharactersAreRejected) {
  // é decodes as a two-byte character and fails the letter check, while the dash starts with 0xE2,
  // a three-byte lead, and fails before it is decoded.
  EXPECT_THROW(ConsoleRussian("é", /*as_utf8=*/false), std::invalid_argument);
  EXPECT_THROW(NotesRussian("\xE2\x80\x94", NotesEncoding::kCp1251), std::invalid_argument);  // an em dash
}

TEST(CodePageTest, RussianTextsFollowTheChosenEncoding) {
  static const char* const texts[] = {
      "Ошибка! Файл needfiles.txt или renfiles.txt не существует. ",
      " Всё хорошо, кажется, все файлы существуют. Модифицирую их ... ",
      "Между FuC и путем не должно быть пробелов, примерно так: -FuC:\\mylibs.",
      "ЁёАЯапря",
  };
  for (const char* text : texts) {
    // Against the code pages worked out by the test's own table.
    EXPECT_EQ(ConsoleRussian(text, /*as_utf8=*/false), testing::ToCp866(text)) << text;
    EXPECT_EQ(NotesRussian(text, NotesEncoding::kCp1251), testing::ToCp1251(text)) << text;
    EXPECT_EQ(ConsoleRussian(text, /*as_utf8=*/true), text) << text;
    EXPECT_EQ(NotesRussian(text, NotesEncoding::kUtf8), text) << text;
    EXPECT_EQ(NotesRussian(text, NotesEncoding::kUtf8WithByteOrderMark), text) << text;
  }
}

TEST(CodePageTest, OnlyTheMarkedEncodingHasAPreamble) {
  EXPECT_EQ(NotesPreamble(NotesEncoding::kUtf8WithByteOrderMark), Bytes({0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(NotesPreamble(NotesEncoding::kUtf8), "");
  EXPECT_EQ(NotesPreamble(NotesEncoding::kCp1251), "");
}

TEST(CodePageTest, Cp866BackToTheLetters) {
  // Every letter and the ASCII around them come back as they went in.
  const std::wstring letters =
      L"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  const std::string utf8 =
      "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  EXPECT_EQ(Cp866ToWide(ConsoleRussian(utf8, /*as_utf8=*/false)), letters);
  EXPECT_EQ(Cp866ToWide(ConsoleRussian("Файл ..\\x.pas, Y/N\r\n", /*as_utf8=*/false)),
            L"Файл ..\\x.pas, Y/N\r\n");
  EXPECT_EQ(Cp866ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
  EXPECT_EQ(Cp866ToWide(Bytes({0x80, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1})), L"АпряЁё");
}

// 0xB0 and 0xDF are the two ends of the gap between п and р, and 0xF2 is the first byte after ё.
// The leading 'a' shows that one bad byte rejects the whole text.
TEST(CodePageTest, Cp866BytesThatAreNoLettersAreRejected) {
  // Box drawing, the letters of other alphabets, the no-break space.
  for (int byte : {0xB0, 0xDF, 0xF2, 0xF7, 0xFF})
    EXPECT_THROW(Cp866ToWide(Bytes({'a', byte})), std::invalid_argument) << byte;
}

TEST(CodePageTest, Utf8OutputAcceptsOnlyWhatTheCodePagesCarry) {
  for (bool as_utf8 : {false, true}) {
    const NotesEncoding notes = as_utf8 ? NotesEncoding::kUtf8WithByteOrderMark : NotesEncoding::kCp1251;
    EXPECT_THROW(ConsoleRussian("é", as_utf8), std::invalid_argument) << as_utf8;
    EXPECT_THROW(NotesRussian("\xE2\x80\x94", notes), std::invalid_argument) << as_utf8;
    EXPECT_THROW(ConsoleRussian("\xD0", as_utf8), std::invalid_argument) << as_utf8;     // cut short
    // 0x41 has the top bits 01, where a trail byte needs 10.
    EXPECT_THROW(NotesRussian("\xD0\x41", notes), std::invalid_argument) << as_utf8;   // no trail byte
  }
}

}  // namespace
}  // namespace vandrel
