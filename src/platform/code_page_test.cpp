#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vandrel {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

TEST(CodePageTest, AlphabetEdgesAndYo) {
  // А Я а п р я Ё ё
  EXPECT_EQ(ToCp866("АЯапряЁё"), Bytes({0x80, 0x9F, 0xA0, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1}));
  EXPECT_EQ(ToCp1251("АЯапряЁё"), Bytes({0xC0, 0xDF, 0xE0, 0xEF, 0xF0, 0xFF, 0xA8, 0xB8}));
}

TEST(CodePageTest, AsciiPassesAndWordsConvert) {
  EXPECT_EQ(ToCp866("Ошибка! x.txt "), Bytes({0x8E, 0xE8, 0xA8, 0xA1, 0xAA, 0xA0}) + "! x.txt ");
  EXPECT_EQ(ToCp1251("Всё"), Bytes({0xC2, 0xF1, 0xB8}));
}

TEST(CodePageTest, OtherCharactersAreRejected) {
  EXPECT_THROW(ToCp866("é"), std::invalid_argument);
  EXPECT_THROW(ToCp1251("\xE2\x80\x94"), std::invalid_argument);  // an em dash
}

}  // namespace
}  // namespace vandrel
