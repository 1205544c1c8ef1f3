// The output folder where links, letter case and mounts are the system's:
// what a link below the folder, a folder renamed while open, a pipe in a
// file's place and a full volume do.
#include "platform/output_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/text_file_writer.h"
#include "rewrite/line_sink.h"
#include "support/mounted_volume.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

class PosixOutputFolderTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(folder() / "out");
    fs::create_directories(folder() / "elsewhere");
    WriteFile("elsewhere/x.pas", "the user's own");
    WriteFile("elsewhere/X.PAS", "the user's other");
  }

  std::set<std::string> Names(const fs::path& where) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
    return names;
  }

  static OsFileError Save(OutputFolder& output, const std::string& path, const std::string& bytes) {
    OsFileError error;
    PendingFile file = output.Create(path, &error);
    if (!file.is_open()) return error;
    if (const OsFileError written = file.Write(bytes.data(), bytes.size()); written != OsFileError::kNone)
      return written;
    Placed placed;
    return file.Place(&placed);
  }

  void ExpectElsewhereUntouched() {
    EXPECT_EQ(ReadFile("elsewhere/x.pas"), "the user's own");
    EXPECT_EQ(ReadFile("elsewhere/X.PAS"), "the user's other");
    EXPECT_EQ(Names(folder() / "elsewhere"), (std::set<std::string>{"X.PAS", "x.pas"}));
  }
};

// A folder link below the output folder leads nothing outside: no copy
// through it, no deletion, no identity, no case twin.
TEST_F(PosixOutputFolderTest, FolderLinkBelowIsNotFollowed) {
  fs::create_directory_symlink("../elsewhere", folder() / "out" / "sub");
  OutputFolder output = OutputFolder::Open("out");
  EXPECT_NE(Save(output, "out/sub/x.pas", "rewritten"), OsFileError::kNone);
  EXPECT_NE(Save(output, "out\\SUB\\new.pas", "rewritten"), OsFileError::kNone);
  FileIdentity identity;
  EXPECT_FALSE(output.Identify("out/sub/x.pas", &identity));
  EXPECT_FALSE(output.Delete("out/sub/x.pas"));
  output.DeleteCaseTwins({"out/sub/x.pas"}, {});
  ExpectElsewhereUntouched();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder() / "out" / "sub")));
}

// A link or a named pipe in a file's place is not written through nor
// replaced, and the pipe is refused at once, without waiting for a reader;
// deleting a link deletes the link alone.
TEST_F(PosixOutputFolderTest, LinksAndPipesInTheFilesPlace) {
  fs::create_symlink("../elsewhere/x.pas", folder() / "out" / "link.pas");
  fs::create_symlink("../elsewhere/none.pas", folder() / "out" / "dangling.pas");
  ASSERT_EQ(::mkfifo((folder() / "out" / "pipe.pas").c_str(), 0644), 0);
  OutputFolder output = OutputFolder::Open("out");
  for (const char* path : {"out/link.pas", "out/dangling.pas", "out/pipe.pas"})
    EXPECT_EQ(Save(output, path, "rewritten"), OsFileError::kAccessDenied) << path;
  ExpectElsewhereUntouched();
  EXPECT_EQ(Names(folder() / "out"), (std::set<std::string>{"dangling.pas", "link.pas", "pipe.pas"}));
  EXPECT_TRUE(output.Delete("out/link.pas"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder() / "out" / "link.pas")));
  ExpectElsewhereUntouched();
}

// The folder is held from its opening on: renamed and replaced by a link to
// another folder meanwhile, it still takes the copies and the deletions.
TEST_F(PosixOutputFolderTest, FolderRenamedAndReplacedWhileOpen) {
  WriteFile("out/old.pas", "old");
  OutputFolder output = OutputFolder::Open("out");
  fs::rename(folder() / "out", folder() / "moved");
  fs::create_directory_symlink("elsewhere", folder() / "out");
  EXPECT_EQ(Save(output, "out/x.pas", "rewritten"), OsFileError::kNone);
  EXPECT_TRUE(output.Delete("out/old.pas"));
  output.DeleteCaseTwins({"out/x.pas"}, {});
  EXPECT_EQ(ReadFile("moved/x.pas"), "rewritten");
  EXPECT_FALSE(Exists("moved/old.pas"));
  ExpectElsewhereUntouched();
}

// Folders on the way are found ignoring letter case; the file's own name is
// exact. The twins of a name go, but not the file just written, nor a link,
// nor a spared one.
TEST_F(PosixOutputFolderTest, FoldersFoundIgnoringCaseAndTwinsDeleted) {
  fs::create_directories(folder() / "out" / "Sub");
  WriteFile("out/Sub/A.PAS", "twin");
  WriteFile("out/Sub/B.pas", "spared twin");
  fs::create_symlink("../../elsewhere/X.PAS", folder() / "out" / "Sub" / "X.pas");
  OutputFolder output = OutputFolder::Open("out");
  ASSERT_EQ(Save(output, "out\\sub\\a.pas", "new"), OsFileError::kNone);
  EXPECT_EQ(ReadFile("out/Sub/a.pas"), "new");
  FileIdentity spared;
  ASSERT_TRUE(output.Identify("out/SUB/B.pas", &spared));
  output.DeleteCaseTwins({"out\\sub\\a.pas", "out/Sub/b.pas", "out/sub/x.pas"}, {spared});
  EXPECT_EQ(Names(folder() / "out" / "Sub"), (std::set<std::string>{"B.pas", "X.pas", "a.pas"}));
  ExpectElsewhereUntouched();
}

// On a file system that ignores letter case, an old copy in another case is
// the copy's own place: it is replaced, and the twin pass, which lists it
// under its old spelling, keeps it.
TEST_F(PosixOutputFolderTest, FatVolumeKeepsTheCopyUnderTheOldSpelling) {
  testing::MountedVolume fat(testing::MountedVolume::Kind::kFat);
  if (!fat.mounted()) GTEST_SKIP() << fat.why_not();
  {
    std::ofstream old(fat.path() / "KOL.PAS", std::ios::binary);
    old << "old";
  }
  OutputFolder output = OutputFolder::Open(fat.path().string());
  const std::string path = (fat.path() / "kol.pas").string();
  ASSERT_EQ(Save(output, path, "new"), OsFileError::kNone);
  output.DeleteCaseTwins({path}, {});
  std::ifstream file(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "new");
  EXPECT_EQ(Names(fat.path()).size(), 1u);
}

// Writes that a full volume does not take fail as a full disk, when the
// buffer fills, on a flush or on the close; the old file stays, and nothing
// of the new one is left.
TEST_F(PosixOutputFolderTest, FullVolumeLeavesTheOldFile) {
  testing::MountedVolume full(testing::MountedVolume::Kind::kFull);
  if (!full.mounted()) GTEST_SKIP() << full.why_not();
  const std::set<std::string> before = Names(full.path());
  for (int way = 0; way < 3; ++way) {
    const std::string path = (full.path() / "filler").string();
    try {
      TextFileWriter writer = TextFileWriter::OpenNew(path);
      if (way == 0) writer.Write(std::string(300, 'x'));
      if (way == 1) {
        writer.Write("x");
        writer.Flush();
      }
      if (way == 2) {
        writer.EndLine();
        writer.Close();
      }
      ADD_FAILURE() << "written, way " << way;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EInOutError") << way;
      EXPECT_EQ(failure.message(), "Disk Full") << way;
    }
    EXPECT_EQ(Names(full.path()), before) << way;
  }
  try {
    LineWriter writer((full.path() / "copy.pas").string());
    writer.Put(std::string(100000, 'x'));
    writer.Close();
    ADD_FAILURE() << "copy written";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EInOutError");
    EXPECT_EQ(failure.message(), "Disk Full");
  }
  EXPECT_EQ(Names(full.path()), before);
  EXPECT_EQ(fs::file_size(full.path() / "filler"), 4096u);
}

}  // namespace
}  // namespace vandrel
