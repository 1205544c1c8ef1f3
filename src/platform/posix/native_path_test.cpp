#include "platform/posix/native_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/line_list.h"
#include "platform/os_file.h"
#include "platform/process.h"
#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class ResolvePathTest : public testing::TempFolderTest {};

TEST_F(ResolvePathTest, ComponentsResolveToTheirCaseTwins) {
  WriteFile("KOL.pas", "k");
  WriteFile("twin.pas", "exact");
  WriteFile("TWIN.pas", "upper");
  // Made in reverse byte order, so that the folder's own order is no help.
  WriteFile("kOl.inc", "3");
  WriteFile("Kol.inc", "2");
  WriteFile("KOL.INC", "1");
  WriteFile("PortedLib/Sub/Unit.pas", "u");
  WriteFile("src/a.pas", "a");
  static const struct {
    const char* path;
    const char* resolved;
  } cases[] = {
      {"kol.pas", "KOL.pas"},
      {"KOL.pas", "KOL.pas"},
      {"twin.pas", "twin.pas"},  // the exact name wins over its twin
      {"Twin.pas", "TWIN.pas"},  // "TWIN.pas" < "twin.pas" in byte order
      {"kol.inc", "KOL.INC"},
      {"portedlib\\sub\\unit.PAS", "PortedLib/Sub/Unit.pas"},
      {"portedlib/sub/new.pas", "PortedLib/Sub/new.pas"},    // created as written
      {"missing\\Sub\\x.pas", "missing/Sub/x.pas"},          // nothing to resolve
      {"SRC\\Missing\\A.PAS", "src/Missing/A.PAS"},          // stops at the gap
      {"kol.pas\\x", "KOL.pas/x"},                           // a file is no folder
      {".\\PORTEDLIB\\.\\SUB\\..\\sub\\UNIT.pas", "./PortedLib/./Sub/../Sub/Unit.pas"},
      {"portedlib\\\\sub", "PortedLib//Sub"},
      {"", ""},
      {"/KOL.pas", "/KOL.pas"},  // absolute paths are the user's own
  };
  for (const auto& c : cases) EXPECT_EQ(posix::ResolvePath(c.path), c.resolved) << c.path;
}

TEST_F(ResolvePathTest, FileServicesFindNamesWrittenInAnotherCase) {
  WriteFile("KOL.pas", "unit KOL;\r\n");
  WriteFile("PortedLib/Old.pas", "x");
  EXPECT_TRUE(FileExists("kol.pas"));
  EXPECT_FALSE(DirectoryExists("kol.pas"));
  EXPECT_TRUE(DirectoryExists("portedlib"));
  EXPECT_FALSE(CreateDir("portedlib"));  // reused, not doubled
  EXPECT_FALSE(Exists("portedlib"));

  LineList list;
  list.load("Kol.PAS");
  ASSERT_EQ(list.lines().size(), 1u);
  EXPECT_EQ(list.lines()[0], "unit KOL;");

  EXPECT_TRUE(DeleteFile("portedlib\\old.pas"));
  EXPECT_FALSE(Exists("PortedLib/Old.pas"));
}

TEST_F(ResolvePathTest, WrittenFilesGoIntoTheExistingFolder) {
  WriteFile("PortedLib/kolgraphs.pas", "old\r\n");
  const LineList list(std::vector<std::string>{"new"});
  testing::SaveLines(list, "portedlib\\KOL.pas");        // no such file yet: the name as written
  testing::SaveLines(list, "portedlib\\KOLGRAPHS.pas");  // the file there is rewritten, not doubled
  EXPECT_FALSE(Exists("portedlib"));
  EXPECT_EQ(ReadFile("PortedLib/KOL.pas"), "new\r\n");
  EXPECT_EQ(ReadFile("PortedLib/kolgraphs.pas"), "new\r\n");
  EXPECT_FALSE(Exists("PortedLib/KOLGRAPHS.pas"));

  OsFileError error;
  {
    OsFile file = OsFile::Open("PORTEDLIB\\Notes.txt", OsFile::Mode::kCreate, &error);
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.Write("a", 1), OsFileError::kNone);
  }
  {
    OsFile file = OsFile::Open("portedlib\\NOTES.TXT", OsFile::Mode::kAppendExisting, &error);
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.Write("b", 1), OsFileError::kNone);
  }
  EXPECT_EQ(ReadFile("PortedLib/Notes.txt"), "ab");
}

TEST_F(ResolvePathTest, ProgramArgumentsNamingFilesAreResolved) {
  WriteFile("PortedLib/KOL.pas", "unit KOL;");
  EXPECT_EQ(RunProgram("cp", "portedlib\\kol.pas Copy.pas"), 0);
  EXPECT_EQ(ReadFile("Copy.pas"), "unit KOL;");
}

// Gives a folder a modification time of its own, as a change by another
// program a moment later would; changes within the same tick of the file
// system's clock leave the time as it was.
void TouchFolder(const std::string& folder, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

// While listings are kept, the tool's own new files and deletions count at
// once, and other changes when the folder's times show them.
TEST_F(ResolvePathTest, KeptListingsFollowTheFolder) {
  WriteFile("PortedLib/Old.pas", "o");
  const LineList list(std::vector<std::string>{"new"});
  {
    KeptFolderListings listings;
    testing::SaveLines(list, "portedlib\\First.pas");  // the folder is read here
    // The tool's own new file, in the same tick: known without reading.
    testing::SaveLines(list, "portedlib\\FIRST.pas");
    EXPECT_EQ(ReadFile("PortedLib/First.pas"), "new\r\n");
    EXPECT_FALSE(Exists("PortedLib/FIRST.pas"));

    // Another program adds a file; the folder's time shows it.
    WriteFile("PortedLib/Twin.pas", "theirs");
    TouchFolder("PortedLib", 1000);
    testing::SaveLines(list, "portedlib\\twin.pas");
    EXPECT_EQ(ReadFile("PortedLib/Twin.pas"), "new\r\n");
    EXPECT_FALSE(Exists("PortedLib/twin.pas"));

    // A rewrite of a file that exists as written reads nothing; a change
    // made before it must not be taken for the tool's own.
    WriteFile("PortedLib/Late.pas", "theirs");
    TouchFolder("PortedLib", 2000);
    testing::SaveLines(list, "portedlib\\First.pas");
    testing::SaveLines(list, "portedlib\\late.pas");
    EXPECT_EQ(ReadFile("PortedLib/Late.pas"), "new\r\n");
    EXPECT_FALSE(Exists("PortedLib/late.pas"));

    // A file the tool deletes is gone from what it knows, even when the
    // folder's time stays in the tick of the file made before.
    testing::SaveLines(list, "portedlib\\Fresh.pas");
    EXPECT_TRUE(DeleteFile("portedlib\\old.pas"));
    testing::SaveLines(list, "portedlib\\old.PAS");
    EXPECT_EQ(ReadFile("PortedLib/old.PAS"), "new\r\n");
  }
}

}  // namespace
}  // namespace vandrel
