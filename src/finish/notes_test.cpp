/*
 * Checks the bytes that WriteNotesFile leaves in the current folder: in each encoding, over an
 * earlier file, and with a folder in the way. Expected builds the whole text a second time from
 * UTF-8 literals, and the tests compare it with the file read back. WriteNotes is not called, so
 * no viewer starts.
 */
#include "finish/notes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/code_page.h"
#include "platform/failure.h"
#include "support/code_pages.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class NotesTest : public vandrel::testing::TempFolderTest {
 protected:
  // `folder` goes in as given, without conversion, so the comparison relies on a path whose bytes
  // are the same in the chosen encoding, as with plain ASCII.
  static std::string Expected(const std::string& folder, NotesEncoding encoding = NotesEncoding::kCp1251) {
    auto text = [encoding](const char* utf8) {
      return encoding == NotesEncoding::kCp1251 ? testing::ToCp1251(utf8) : std::string(utf8);
    };
    const std::string mark = encoding == NotesEncoding::kUtf8WithByteOrderMark ? "\uFEFF" : "";
    return mark + text("Библиотека KOL скомпилирована в ") + folder + "\r\n" +
           " \r\n" +
           text("Скопируйте ее в нужный Вам каталог,") + "\r\n" +
           text("и отредактируйте файл настроек FPC ' fpc.cfg', добавьте в него строку "
                "-Fu(путь, где находится библиотека).") + "\r\n" +
           text("Между FuC и путем не должно быть пробелов, примерно так: -FuC:\\mylibs.") + "\r\n" +
           " \r\n" +
           text("Теперь библиотека KOL готова к использованию совместно с FPC!") + "\r\n";
  }
};

TEST_F(NotesTest, SevenLinesInTheGivenEncodingNamingTheOutputFolder) {
  // The first bytes by hand, so that a wrong encoding cannot pass unseen:
  // "Б" is 0xC1 in 1251 (0x81 in 866), 0xD0 0x91 in UTF-8, after the mark
  // 0xEF 0xBB 0xBF when there is one.
  static const struct {
    NotesEncoding encoding;
    std::string start;
    bool utf8;
  } cases[] = {
      {NotesEncoding::kCp1251, "\xC1\xE8", false},
      {NotesEncoding::kUtf8, "\xD0\x91\xD0\xB8", true},
      {NotesEncoding::kUtf8WithByteOrderMark, "\xEF\xBB\xBF\xD0\x91\xD0\xB8", true},
  };
  const std::string folder = (std::filesystem::current_path() / "portedlib").string();
  for (const auto& c : cases) {
    WriteNotesFile(c.encoding);
    const std::string bytes = ReadFile("vandrelinfo.txt");
    EXPECT_EQ(bytes, Expected(folder, c.encoding)) << static_cast<int>(c.encoding);
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << static_cast<int>(c.encoding);
    // 0xD0 leads many Cyrillic letters in UTF-8. In 1251 it is the capital "Р", which the notes do
    // not contain, so finding it tells the two apart.
    EXPECT_EQ(bytes.find("\xD0") != std::string::npos, c.utf8) << static_cast<int>(c.encoding);
  }
}

TEST_F(NotesTest, AnEarlierFileIsReplacedNotAppendedTo) {
  // Longer than the new notes, so an overwrite that did not cut the file would leave a tail of old
  // text.
  WriteFile("vandrelinfo.txt", std::string(4000, 'x') + "\r\nold notes\r\n");
  WriteNotesFile(NotesEncoding::kCp1251);
  EXPECT_EQ(ReadFile("vandrelinfo.txt"), Expected((std::filesystem::current_path() / "portedlib").string()));
}

TEST_F(NotesTest, AFolderInThePlaceOfTheFileIsAnIOFailure) {
  std::filesystem::create_directory(folder() / "vandrelinfo.txt");
  try {
    WriteNotesFile(NotesEncoding::kCp1251);
    // Reached only when the call above returns normally; FAIL then ends the test.
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EInOutError");
  }
}

}  // namespace
}  // namespace vandrel
