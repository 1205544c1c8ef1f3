#include "finish/notes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/code_page.h"
#include "platform/failure.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class NotesTest : public vandrel::testing::TempFolderTest {
 protected:
  static std::string Expected(const std::string& folder) {
    return ToCp1251("Библиотека KOL скомпилирована в ") + folder + "\r\n" +
           " \r\n" +
           ToCp1251("Скопируйте ее в нужный Вам каталог,") + "\r\n" +
           ToCp1251("и отредактируйте файл настроек FPC ' fpc.cfg', добавьте в него строку "
                    "-Fu(путь, где находится библиотека).") + "\r\n" +
           ToCp1251("Между FuC и путем не должно быть пробелов, примерно так: -FuC:\\mylibs.") + "\r\n" +
           " \r\n" +
           ToCp1251("Теперь библиотека KOL готова к использованию совместно с FPC!") + "\r\n";
  }
};

TEST_F(NotesTest, SevenLinesInCodePage1251NamingTheOutputFolder) {
  WriteNotesFile();
  const std::string folder = (std::filesystem::current_path() / "portedlib").string();
  const std::string bytes = ReadFile("vandrelinfo.txt");
  EXPECT_EQ(bytes, Expected(folder));
  // A few bytes checked by hand, so a wrong code page cannot pass unseen:
  // "Б" is 0xC1 in 1251 (0x81 in 866, 0xD0 0x91 in UTF-8).
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC1);
  EXPECT_EQ(bytes.find("\xD0"), std::string::npos);
}

TEST_F(NotesTest, AnEarlierFileIsReplacedNotAppendedTo) {
  WriteFile("vandrelinfo.txt", std::string(4000, 'x') + "\r\nold notes\r\n");
  WriteNotesFile();
  EXPECT_EQ(ReadFile("vandrelinfo.txt"), Expected((std::filesystem::current_path() / "portedlib").string()));
}

TEST_F(NotesTest, AFolderInThePlaceOfTheFileIsAnIOFailure) {
  std::filesystem::create_directory(folder() / "vandrelinfo.txt");
  try {
    WriteNotesFile();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EInOutError");
  }
}

}  // namespace
}  // namespace vandrel
