#include "product/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page_tables.h"
#include "support/utf8.h"

namespace vandrel {
namespace {

// Code page bytes back to UTF-8 through the table, for texts of the Basic
// Multilingual Plane.
std::string Utf8Of(std::string_view bytes, CodePage page) {
  std::string utf8;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    utf8 += testing::Utf8Of(byte < 0x80 ? char16_t(byte) : UpperHalfOf(page)[byte - 0x80]);
  }
  return utf8;
}

// The bytes that the build made for each text say what the source says: the
// whole text, not a part or another text's.
TEST(MessagesTest, EveryTextsCodePageBytesReadAsItsUtf8) {
  for (const Message& message : kMessages) {
    EXPECT_EQ(Utf8Of(message.russian.cp866, CodePage::k866), message.russian.utf8) << message.english;
    EXPECT_EQ(message.russian.cp866.empty(), message.russian.utf8.empty()) << message.english;
  }
  for (const NotesText& text : kNotesTexts) {
    EXPECT_EQ(Utf8Of(text.russian.cp1251, CodePage::k1251), text.russian.utf8);
    EXPECT_FALSE(text.russian.cp1251.empty()) << text.russian.utf8;
  }
}

TEST(MessagesTest, SplitAtHole) {
  static const struct {
    const char* text;
    const char* before;
    const char* hole;
    const char* after;
  } cases[] = {
      {"Error! The file {NAME} would be written. ", "Error! The file ", "NAME", " would be written. "},
      {"{N}.", "", "N", "."},
      {"No hole. ", "No hole. ", "", ""},
      {"Unclosed {hole", "Unclosed {hole", "", ""},
  };
  for (const auto& c : cases) {
    const HoledText split = SplitAtHole(c.text);
    EXPECT_EQ(split.before, c.before) << c.text;
    EXPECT_EQ(split.hole, c.hole) << c.text;
    EXPECT_EQ(split.after, c.after) << c.text;
  }
}

// Records the hand-overs of a console that takes Russian text apart: "w:"
// by Write, "r:" by WriteRussian.
class ApartOutput : public StdOutput {
 public:
  StreamResult Write(const char* data, std::size_t size) override {
    blocks.push_back("w:" + std::string(data, size));
    return StreamResult::kOk;
  }
  StreamResult WriteRussian(const char* data, std::size_t size) override {
    blocks.push_back("r:" + std::string(data, size));
    return StreamResult::kOk;
  }
  bool IsConsole() const override { return true; }
  bool TakesRussianApart() const override { return true; }

  std::vector<std::string> blocks;
};

// The filling is the run's bytes: it goes in as they are, between the two
// Russian parts, never as Russian text itself.
TEST(MessagesTest, AHoleIsFilledWithTheRunsBytesAsTheyAre) {
  const std::string entry = "..\\\xC3\xA9t\xE9.pas";  // bytes that are no Russian text in any code page
  const Message& message = MessageText(MessageId::kOutsideOutput);
  const HoledText english = SplitAtHole(message.english);
  const HoledText russian = SplitAtHole(message.russian.cp866);
  ASSERT_EQ(english.hole, "NAME");
  EXPECT_EQ(EnglishLine(MessageId::kOutsideOutput, entry),
            std::string(english.before) + entry + std::string(english.after));

  ApartOutput sink;
  ConsoleOut out(sink);
  WriteRussianTwin(out, MessageId::kOutsideOutput, entry);
  EXPECT_EQ(sink.blocks, (std::vector<std::string>{"r:" + std::string(russian.before), "w:" + entry,
                                                   "r:" + std::string(russian.after)}));
}

TEST(MessagesTest, AMessageWithoutAHoleIsOneRussianText) {
  ApartOutput sink;
  ConsoleOut out(sink);
  WriteRussianTwin(out, MessageId::kDeleteQuestion);
  WritePairLines(out, MessageId::kStart);
  const Message& question = MessageText(MessageId::kDeleteQuestion);
  const Message& start = MessageText(MessageId::kStart);
  EXPECT_EQ(sink.blocks,
            (std::vector<std::string>{"r:" + std::string(question.russian.cp866),
                                      "w:" + std::string(start.english) + "\r\n",
                                      "r:" + std::string(start.russian.cp866), "w:\r\n"}));
}

TEST(MessagesTest, NotesTextsFollowTheEncoding) {
  const NotesRussian& ready = NotesTextOf(NotesTextId::kReady);
  EXPECT_EQ(InNotesEncoding(NotesTextId::kReady, NotesEncoding::kCp1251), ready.cp1251);
  EXPECT_EQ(InNotesEncoding(NotesTextId::kReady, NotesEncoding::kUtf8), ready.utf8);
  EXPECT_EQ(InNotesEncoding(NotesTextId::kReady, NotesEncoding::kUtf8WithByteOrderMark), ready.utf8);
  EXPECT_NE(ready.cp1251, ready.utf8);
}

}  // namespace
}  // namespace vandrel
