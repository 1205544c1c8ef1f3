#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace vandrel {
namespace {

class FileSystemTest : public testing::TempFolderTest {};

TEST_F(FileSystemTest, QueriesTellFilesFromFolders) {
  WriteFile("file.pas", "x");
  WriteFile("sub/inner.pas", "y");
  static const struct {
    const char* path;
    bool file;
    bool folder;
  } cases[] = {
      {"file.pas", true, false},   {"sub", false, true},        {"sub\\inner.pas", true, false},
      {"sub/inner.pas", true, false}, {"missing", false, false}, {"", false, false},
      {"file.pas\\x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(DirectoryExists(c.path), c.folder) << c.path;
  }
}

// A name that holds a byte 0 names no entry, not the one of the bytes
// before it.
TEST_F(FileSystemTest, NoNameHoldsAZeroByte) {
  WriteFile("file.pas", "x");
  WriteFile("sub/inner.pas", "y");
  for (const std::string& path : {std::string("file.pas") + '\0' + ".old", std::string("sub") + '\0'}) {
    EXPECT_FALSE(FileExists(path)) << path.size();
    EXPECT_FALSE(DirectoryExists(path)) << path.size();
  }
}

TEST_F(FileSystemTest, CreateDirMakesOneLevel) {
  EXPECT_TRUE(CreateDir("portedlib"));
  EXPECT_TRUE(DirectoryExists("portedlib"));
  EXPECT_FALSE(CreateDir("portedlib"));      // already there
  EXPECT_FALSE(CreateDir("a\\b"));           // no missing parents
  EXPECT_TRUE(CreateDir("portedlib\\sub"));  // the separator of the lists
  EXPECT_TRUE(DirectoryExists("portedlib/sub"));
  WriteFile("plain", "");
  EXPECT_FALSE(CreateDir("plain"));
}

// A folder that cannot be made comes with the system's words for why, one
// line without its full stop, a different one for each cause.
TEST_F(FileSystemTest, CreateDirTellsTheSystemsReason) {
  WriteFile("plain", "");
  std::string missing_parent, name_taken, made = "untouched";
  EXPECT_FALSE(CreateDir("a\\b", &missing_parent));
  EXPECT_FALSE(CreateDir("plain", &name_taken));
  EXPECT_TRUE(CreateDir("portedlib", &made));
  EXPECT_EQ(made, "untouched");
  for (const std::string& reason : {missing_parent, name_taken}) {
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    EXPECT_NE(reason.back(), '.') << reason;
  }
  EXPECT_NE(missing_parent, name_taken);
}

TEST_F(FileSystemTest, CurrentDirIsTheFullPath) {
  const std::string current = CurrentDir();
  EXPECT_TRUE(std::filesystem::equivalent(current, folder())) << current;
  ASSERT_FALSE(current.empty());
  EXPECT_NE(current.back(), PathSeparator());
  EXPECT_EQ(JoinPath(current, "portedlib"), current + PathSeparator() + "portedlib");
}

TEST(CurrentDirRootTest, RootKeepsItsSeparator) {
  const auto previous = std::filesystem::current_path();
  const auto root = previous.root_path();
  std::filesystem::current_path(root);
  const std::string current = CurrentDir();
  std::filesystem::current_path(previous);
  EXPECT_EQ(current, root.string());
  EXPECT_EQ(current.back(), PathSeparator());
}

TEST(FoldedPathTest, LowersAsciiAndTakesEitherSeparator) {
  EXPECT_EQ(FoldedPath("PortedLib\\Sub/KOL.PAS"), "portedlib/sub/kol.pas");
  EXPECT_EQ(FoldedPath("portedlib/sub/kol.pas"), FoldedPath("PORTEDLIB\\SUB\\Kol.Pas"));
  // Bytes beyond ASCII stay as they are: the system's own folding of them
  // is not known here.
  EXPECT_EQ(FoldedPath("\xC0" "B.PAS"), "\xC0" "b.pas");
}

}  // namespace
}  // namespace vandrel
