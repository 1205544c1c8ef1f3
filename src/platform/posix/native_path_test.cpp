#include "platform/posix/native_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "text_files/line_list.h"
#include "platform/os_file.h"
#include "platform/output_folder.h"
#include "platform/process.h"
#include "text_files/text_file_writer.h"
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

  // Deleted are only the names the tool gives, in the folder found.
  const OutputFolder output = OutputFolder::Open("portedlib");
  EXPECT_FALSE(output.Delete("portedlib\\old.pas"));
  EXPECT_TRUE(output.Delete("portedlib\\Old.pas"));
  EXPECT_FALSE(Exists("PortedLib/Old.pas"));
}

TEST_F(ResolvePathTest, WrittenFilesGoIntoTheExistingFolder) {
  WriteFile("PortedLib/kolgraphs.pas", "old\r\n");
  const LineList list = testing::ListOf(std::vector<std::string>{"new"});
  // Copies get exactly the names the tool gives them, in the folder found.
  testing::SaveLines(list, "portedlib\\KOL.pas");
  testing::SaveLines(list, "portedlib\\kolgraphs.pas");
  testing::SaveLines(list, "portedlib\\KOLGRAPHS.pas");
  EXPECT_FALSE(Exists("portedlib"));
  EXPECT_EQ(ReadFile("PortedLib/KOL.pas"), "new\r\n");
  EXPECT_EQ(ReadFile("PortedLib/kolgraphs.pas"), "new\r\n");
  EXPECT_EQ(ReadFile("PortedLib/KOLGRAPHS.pas"), "new\r\n");

  // The notes replace an existing file in another case.
  for (const char* name : {"PORTEDLIB\\Notes.txt", "portedlib\\NOTES.TXT", "portedlib\\notes.TXT"}) {
    TextFileWriter notes = TextFileWriter::OpenNew(name);
    notes.Write(name);
    notes.Close();
  }
  EXPECT_EQ(ReadFile("PortedLib/Notes.txt"), "portedlib\\notes.TXT");
  EXPECT_FALSE(Exists("PortedLib/notes.TXT"));
  EXPECT_FALSE(Exists("PortedLib/NOTES.TXT"));
}

TEST_F(ResolvePathTest, ProgramArgumentsNamingFilesAreResolved) {
  WriteFile("PortedLib/KOL.pas", "unit KOL;");
  EXPECT_EQ(RunProgram("cp", "portedlib\\kol.pas Copy.pas"), 0);
  EXPECT_EQ(ReadFile("Copy.pas"), "unit KOL;");
}

// Names are looked up afresh each time: a file that another program makes,
// even one that leaves the folder's times as they were, is found at once.
TEST_F(ResolvePathTest, NamesMadeByOthersAreFoundAtOnce) {
  WriteFile("PortedLib/First.pas", "f");
  struct stat before;
  ASSERT_EQ(stat("PortedLib", &before), 0);
  EXPECT_EQ(posix::ResolvePath("portedlib\\first.pas"), "PortedLib/First.pas");
  EXPECT_EQ(posix::ResolvePath("portedlib\\twin.pas"), "PortedLib/twin.pas");
  WriteFile("PortedLib/Twin.pas", "theirs");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, "PortedLib", times, 0), 0);
  EXPECT_EQ(posix::ResolvePath("portedlib\\twin.pas"), "PortedLib/Twin.pas");
  EXPECT_TRUE(FileExists("portedlib\\TWIN.pas"));
}

// Copies in another case than the tool's go; sources and other files stay.
TEST_F(ResolvePathTest, CaseTwinsOfTheGivenFilesAreDeleted) {
  WriteFile("PortedLib/kol.pas", "new");
  WriteFile("PortedLib/KOL.pas", "old");
  WriteFile("PortedLib/Kol.PAS", "older");
  WriteFile("PortedLib/kolgraphs.pas", "new");
  WriteFile("PortedLib/KolGraphs.pas", "a listed source");
  WriteFile("PortedLib/KOLTOOLS.pas", "read-only");
  chmod("PortedLib/KOLTOOLS.pas", 0444);
  WriteFile("PortedLib/other.pas", "other");
  WriteFile("PortedLib/OTHER2.pas", "a twin of a name not there");
  std::filesystem::create_directory(folder() / "PortedLib" / "KOLSUB");
  const OutputFolder output = OutputFolder::Open("portedlib");
  FileIdentity source;
  ASSERT_TRUE(output.Identify("portedlib/KolGraphs.pas", &source));
  output.DeleteCaseTwins({"portedlib/kol.pas", "portedlib\\kolgraphs.pas", "portedlib/koltools.pas", "portedlib/kolsub",
                   "portedlib/other2.pas"},
                  {source});
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder() / "PortedLib"))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"kol.pas", "kolgraphs.pas", "KolGraphs.pas", "KOLTOOLS.pas", "other.pas",
                                         "KOLSUB"}));
}

}  // namespace
}  // namespace vandrel
