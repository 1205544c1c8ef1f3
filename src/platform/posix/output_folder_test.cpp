// The output folder where links, letter case and mounts are the system's:
// what a link below the folder, a folder renamed while open, a pipe in a
// file's place and a full volume do.
#include "platform/output_folder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "platform/file_system.h"
#include "platform/process_alive.h"
#include "text_files/text_file_writer.h"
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

// What takes a copy's place between its creation and its placing is not
// replaced: a read-only file, a folder, a link. The old entry stays as it
// is, and the temporary written for the place goes.
TEST_F(PosixOutputFolderTest, PlaceTakenBeforePlacingIsRefused) {
  static const struct {
    const char* taken_by;
    void (*take)(const fs::path& place);
  } cases[] = {
      {"a read-only file",
       [](const fs::path& place) {
         fs::permissions(place, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       }},
      {"a folder",
       [](const fs::path& place) {
         fs::remove(place);
         fs::create_directory(place);
       }},
      {"a link",
       [](const fs::path& place) {
         fs::remove(place);
         fs::create_symlink("../elsewhere/x.pas", place);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taken_by);
    fs::remove_all(folder() / "out");
    fs::create_directory(folder() / "out");
    WriteFile("out/old.pas", "old");
    OutputFolder output = OutputFolder::Open("out");
    OsFileError error;
    PendingFile file = output.Create("out\\old.pas", &error);
    ASSERT_TRUE(file.is_open());
    ASSERT_EQ(file.Write("new", 3), OsFileError::kNone);
    c.take(folder() / "out" / "old.pas");
    Placed placed;
    EXPECT_EQ(file.Place(&placed), OsFileError::kAccessDenied);
    EXPECT_EQ(Names(folder() / "out"), std::set<std::string>{"old.pas"}) << "no temporary left";
    const fs::file_status status = fs::symlink_status(folder() / "out" / "old.pas");
    if (fs::is_regular_file(status)) {
      EXPECT_EQ(ReadFile("out/old.pas"), "old");
    }
    EXPECT_NE(fs::is_directory(status) || fs::is_symlink(status), fs::is_regular_file(status));
    ExpectElsewhereUntouched();
  }
}

// Of two folders whose names differ in letter case only, a path in a third
// spelling goes to the first in byte order, whatever order the system
// lists them in.
TEST_F(PosixOutputFolderTest, OfTwoCaseTwinFoldersTheFirstIsTaken) {
  for (const char* twin : {"Sub", "sUB", "SUB", "sub_"}) fs::create_directories(folder() / "out" / twin);
  OutputFolder output = OutputFolder::Open("out");
  ASSERT_EQ(Save(output, "out\\SuB\\a.pas", "new"), OsFileError::kNone);
  EXPECT_EQ(ReadFile("out/SUB/a.pas"), "new");
  for (const char* twin : {"Sub", "sUB"}) EXPECT_TRUE(fs::is_empty(folder() / "out" / twin)) << twin;
  FileIdentity written;
  FileIdentity found;
  ASSERT_TRUE(output.Identify("out/sub/a.pas", &written));
  ASSERT_TRUE(IdentifyEntry("out/sUb/a.pas", &found));
  EXPECT_EQ(written, found);
}

// Two files of two volumes are two files, also where the volumes number
// them alike: the output folder on a volume of its own, beside the
// library's, never takes a copy for a source.
TEST_F(PosixOutputFolderTest, FilesOfTwoVolumesAreNeverOneFile) {
  testing::MountedVolume first(testing::MountedVolume::Kind::kFat);
  if (!first.mounted()) GTEST_SKIP() << first.why_not();
  testing::MountedVolume second(testing::MountedVolume::Kind::kFat);
  if (!second.mounted()) GTEST_SKIP() << second.why_not();
  for (const testing::MountedVolume* volume : {&first, &second}) {
    std::ofstream file(volume->path() / "kol.pas", std::ios::binary);
    file << "unit kol;";
  }
  struct stat a;
  struct stat b;
  ASSERT_EQ(stat((first.path() / "kol.pas").c_str(), &a), 0);
  ASSERT_EQ(stat((second.path() / "kol.pas").c_str(), &b), 0);
  if (a.st_ino != b.st_ino) GTEST_SKIP() << "the two volumes numbered their files differently";
  ASSERT_NE(a.st_dev, b.st_dev);
  const OutputFolder one = OutputFolder::Open(first.path().string());
  const OutputFolder other = OutputFolder::Open(second.path().string());
  FileIdentity in_one;
  FileIdentity in_other;
  ASSERT_TRUE(one.Identify((first.path() / "kol.pas").string(), &in_one));
  ASSERT_TRUE(other.Identify((second.path() / "kol.pas").string(), &in_other));
  EXPECT_NE(in_one, in_other);
  ASSERT_TRUE(IdentifyEntry((first.path() / "kol.pas").string(), &in_one));
  ASSERT_TRUE(IdentifyEntry((second.path() / "kol.pas").string(), &in_other));
  EXPECT_NE(in_one, in_other);
}

// The temporaries that killed runs left go, those of a run that still
// writes stay, and so do folders, links and names of another form.
TEST_F(PosixOutputFolderTest, LeftTemporariesOfEndedRunsGo) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(ended, &status, 0), ended);
  ASSERT_FALSE(ProcessIsAlive(static_cast<std::uint64_t>(ended)));
  ASSERT_TRUE(ProcessIsAlive(OwnProcessId()));
  const std::string dead = TemporaryStem(static_cast<std::uint64_t>(ended));
  const std::string live = TemporaryStem(static_cast<std::uint64_t>(getppid()));
  fs::create_directories(folder() / "out" / "sub");
  for (const std::string& name : {dead + "0", dead + "17", live + "0", TemporaryStem(OwnProcessId()) + "3",
                                  dead + "x", dead, std::string(".vandrel-tmp-") + "-1", std::string("kol.pas")})
    WriteFile("out/" + name, "bytes");
  WriteFile("out/sub/" + dead + "1", "bytes");
  fs::create_directory(folder() / "out" / (dead + "2"));
  fs::create_symlink("../elsewhere/x.pas", folder() / "out" / (dead + "3"));
  fs::create_directory_symlink("../elsewhere", folder() / "out" / "linked");
  WriteFile("elsewhere/" + dead + "4", "the user's");
  OutputFolder output = OutputFolder::Open("out");
  output.DeleteLeftTemporaries({"out\\kol.pas", "out\\sub\\a.pas", "out\\linked\\b.pas"});
  EXPECT_EQ(Names(folder() / "out"),
            (std::set<std::string>{live + "0", TemporaryStem(OwnProcessId()) + "3", dead + "x", dead,
                                   ".vandrel-tmp--1", "kol.pas", "sub", dead + "2", dead + "3", "linked"}));
  EXPECT_TRUE(fs::is_empty(folder() / "out" / "sub"));
  EXPECT_TRUE(Exists("elsewhere/" + dead + "4")) << "a folder reached through a link loses nothing";
}

}  // namespace
}  // namespace vandrel
