#include "platform/output_folder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

class OutputFolderTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(folder() / "out" / "sub");
  }

  // The names in `name`, a folder below the test's folder.
  std::set<std::string> Names(const std::string& name) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder() / name)) names.insert(entry.path().filename().string());
    return names;
  }

  // Writes `bytes` as the file `path` of `output` and places it.
  static OsFileError Save(OutputFolder& output, const std::string& path, const std::string& bytes,
                          Placed* placed = nullptr) {
    OsFileError error;
    PendingFile file = output.Create(path, &error);
    if (!file.is_open()) return error;
    if (const OsFileError written = file.Write(bytes.data(), bytes.size()); written != OsFileError::kNone)
      return written;
    Placed ignored;
    return file.Place(placed != nullptr ? placed : &ignored);
  }
};

// A new name and an old file alike get the bytes written; the old file is
// replaced, not written in place, so a hard link to it keeps its bytes, and
// the identity reported is the new file's, with the old one's beside it.
TEST_F(OutputFolderTest, NewAndReplacedFilesAndTheHardLinksOfOldOnes) {
  WriteFile("out/old.pas", "old copy");
  fs::create_hard_link(folder() / "out" / "old.pas", folder() / "elsewhere.pas");
  OutputFolder output = OutputFolder::Open("out");
  ASSERT_TRUE(output.is_open());
  const std::string separator(1, PathSeparator());

  Placed placed;
  ASSERT_EQ(Save(output, "out" + separator + "new.pas", "new bytes", &placed), OsFileError::kNone);
  EXPECT_EQ(ReadFile("out/new.pas"), "new bytes");
  EXPECT_TRUE(placed.written_known);
  EXPECT_FALSE(placed.replaced_known) << "nothing was there";

  FileIdentity old_identity;
  ASSERT_TRUE(output.Identify("out\\old.pas", &old_identity));
  ASSERT_EQ(Save(output, "out\\old.pas", "rewritten", &placed), OsFileError::kNone);
  EXPECT_EQ(ReadFile("out/old.pas"), "rewritten");
  EXPECT_EQ(ReadFile("elsewhere.pas"), "old copy");
  ASSERT_TRUE(placed.replaced_known);
  EXPECT_EQ(placed.replaced, old_identity);
  FileIdentity now;
  ASSERT_TRUE(output.Identify("out/old.pas", &now));
  EXPECT_EQ(placed.written, now);
  EXPECT_NE(now, old_identity);

  // Below a folder part, and with the folder part in another letter case
  // where the system tells case apart.
  ASSERT_EQ(Save(output, "out\\sub\\deeper.pas", "deep"), OsFileError::kNone);
  EXPECT_EQ(ReadFile("out/sub/deeper.pas"), "deep");
  EXPECT_EQ(Names("out"), (std::set<std::string>{"new.pas", "old.pas", "sub"})) << "no temporary left";
}

// An old file is read against the bytes written, given here in pieces and
// spans as the copies' writer gives them: the same bytes keep the old file
// (its identity, no temporary made) and mark it as saved now; bytes that
// differ anywhere, or a length that differs, give a new file with the
// bytes written, the same start copied from the old one included.
TEST_F(OutputFolderTest, OldFilesWithTheSameBytesStayAndOthersAreReplaced) {
  const std::string big(150000, 'x');  // more than one piece of the old file read at a time
  static const struct {
    const char* label;
    std::string old_bytes;
    std::vector<std::string> pieces;  // written in turn; "|" splits a piece into spans of one WriteSpans()
  } cases[] = {
      {"the same", "unit a;\r\nend.\r\n", {"unit a;\r\n", "end.|\r\n"}},
      {"the same, long", big + "tail", {big.substr(0, 70000), big.substr(70000) + "|tail"}},
      {"both empty", "", {}},
      {"the first byte", "unit a;", {"Unit a;"}},
      {"in a later span", "unit a;\r\nend.\r\n", {"unit a;\r\n", "end.|\n\r"}},
      {"far in", big + "tail", {big.substr(0, 70000), big.substr(70000) + "|tall"}},
      {"longer", "unit a;", {"unit a;", "|more"}},
      {"shorter", "unit a; and more", {"unit a;"}},
      {"now empty", "unit a;", {}},
      {"was empty", "", {"unit a;"}},
  };
  OutputFolder output = OutputFolder::Open("out");
  ASSERT_TRUE(output.is_open());
  for (const auto& c : cases) {
    WriteFile("out/a.pas", c.old_bytes);
    const fs::file_time_type long_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(folder() / "out" / "a.pas", long_ago);
    FileIdentity old_identity;
    ASSERT_TRUE(output.Identify("out\\a.pas", &old_identity)) << c.label;
    std::string written;
    OsFileError error;
    PendingFile file = output.Create("out\\a.pas", &error);
    ASSERT_TRUE(file.is_open()) << c.label;
    for (const std::string& piece : c.pieces) {
      std::vector<std::string> parts;
      std::size_t start = 0;
      for (std::size_t bar; (bar = piece.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(piece.substr(start, bar - start));
      parts.push_back(piece.substr(start));
      std::vector<OsFile::Span> spans;
      for (const std::string& part : parts) spans.push_back(OsFile::Span{part.data(), part.size()});
      ASSERT_EQ(parts.size() == 1 ? file.Write(parts[0].data(), parts[0].size()) : file.WriteSpans(spans.data(), spans.size()),
                OsFileError::kNone)
          << c.label;
      for (const std::string& part : parts) written += part;
    }
    Placed placed;
    ASSERT_EQ(file.Place(&placed), OsFileError::kNone) << c.label;
    EXPECT_EQ(ReadFile("out/a.pas"), written) << c.label;
    FileIdentity now;
    ASSERT_TRUE(output.Identify("out/a.pas", &now)) << c.label;
    EXPECT_TRUE(placed.written_known && placed.written == now) << c.label;
    EXPECT_TRUE(placed.replaced_known && placed.replaced == old_identity) << c.label;
    EXPECT_EQ(now == old_identity, written == c.old_bytes) << c.label;
    EXPECT_GT(fs::last_write_time(folder() / "out" / "a.pas"), long_ago + std::chrono::hours(24)) << c.label;
    EXPECT_EQ(Names("out"), (std::set<std::string>{"a.pas", "sub"})) << c.label << ": no temporary left";
  }
}

// An old file that another name shares is replaced even by the same bytes,
// so the two names part, as they do for bytes that differ.
TEST_F(OutputFolderTest, AnOldFileWithAHardLinkIsReplacedByTheSameBytes) {
  WriteFile("out/old.pas", "same");
  fs::create_hard_link(folder() / "out" / "old.pas", folder() / "elsewhere.pas");
  OutputFolder output = OutputFolder::Open("out");
  FileIdentity old_identity;
  ASSERT_TRUE(output.Identify("out\\old.pas", &old_identity));
  ASSERT_EQ(Save(output, "out\\old.pas", "same"), OsFileError::kNone);
  FileIdentity now;
  ASSERT_TRUE(output.Identify("out\\old.pas", &now));
  EXPECT_NE(now, old_identity);
  EXPECT_EQ(ReadFile("out/old.pas"), "same");
  EXPECT_EQ(ReadFile("elsewhere.pas"), "same");
}

// A file not placed (a write failed, say) leaves the old file as it was, and
// nothing of its own: no temporary, no new file.
TEST_F(OutputFolderTest, FilesNotPlacedLeaveNothingBehind) {
  WriteFile("out/old.pas", "old copy");
  OutputFolder output = OutputFolder::Open("out");
  // Bytes that differ from the old file's, and bytes the same as its
  // start (not yet written anywhere).
  for (const char* path : {"out\\old.pas", "out\\new.pas"}) {
    for (const std::string bytes : {"partial", "old"}) {
      OsFileError error;
      PendingFile file = output.Create(path, &error);
      ASSERT_TRUE(file.is_open()) << path;
      ASSERT_EQ(file.Write(bytes.data(), bytes.size()), OsFileError::kNone);
    }
  }
  EXPECT_EQ(ReadFile("out/old.pas"), "old copy");
  EXPECT_EQ(Names("out"), (std::set<std::string>{"old.pas", "sub"}));
}

// What cannot be had: the place taken by what is not replaced, a folder
// missing on the way, a path outside the folder, or a folder that is not
// there. Nothing is made, and what was there stays.
TEST_F(OutputFolderTest, PlacesThatCannotBeHad) {
  WriteFile("out/ro.pas", "read-only");
  fs::permissions(folder() / "out" / "ro.pas", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::create_directory(folder() / "out" / "taken.pas");
  WriteFile("beside.pas", "beside");
  static const struct {
    const char* path;
    OsFileError error;
  } cases[] = {
      {"out\\ro.pas", OsFileError::kAccessDenied},
      {"out\\taken.pas", OsFileError::kAccessDenied},
      {"out\\nofolder\\a.pas", OsFileError::kBadPath},
      {"out\\..\\beside.pas", OsFileError::kBadPath},
      {"outer\\a.pas", OsFileError::kBadPath},
      {"out\\", OsFileError::kBadPath},
  };
  OutputFolder output = OutputFolder::Open("out");
  for (const auto& c : cases) EXPECT_EQ(Save(output, c.path, "x"), c.error) << c.path;
  OutputFolder missing = OutputFolder::Open("missing");
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(Save(missing, "missing\\a.pas", "x"), OsFileError::kBadPath);
  EXPECT_FALSE(Exists("missing"));
  EXPECT_EQ(ReadFile("out/ro.pas"), "read-only");
  EXPECT_EQ(ReadFile("beside.pas"), "beside");
  EXPECT_EQ(Names("out"), (std::set<std::string>{"ro.pas", "sub", "taken.pas"}));
}

TEST_F(OutputFolderTest, MakeCreatesTheFolderOnce) {
  OutputFolder output = OutputFolder::Open("made");
  EXPECT_FALSE(output.is_open());
  std::string reason;
  EXPECT_TRUE(output.Make(&reason));
  ASSERT_TRUE(output.is_open());
  EXPECT_EQ(Save(output, "made\\a.pas", "a"), OsFileError::kNone);
  EXPECT_EQ(ReadFile("made/a.pas"), "a");
  // A plain file in its place: the folder stays closed, nothing is made.
  WriteFile("plain", "a file");
  OutputFolder plain = OutputFolder::Open("plain");
  EXPECT_FALSE(plain.Make(&reason));
  EXPECT_FALSE(plain.is_open());
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(ReadFile("plain"), "a file");
}

// Only writable files are deleted; folders, read-only files and missing
// names stay or fail.
TEST_F(OutputFolderTest, DeleteOnlyDeletesWritableFiles) {
  WriteFile("out/a.pas", "a");
  WriteFile("out/sub/b.pas", "b");
  WriteFile("out/ro.pas", "ro");
  fs::permissions(folder() / "out" / "ro.pas", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  WriteFile("beside.pas", "beside");
  OutputFolder output = OutputFolder::Open("out");
  EXPECT_TRUE(output.Delete("out\\a.pas"));
  EXPECT_FALSE(output.Delete("out\\a.pas"));
  EXPECT_TRUE(output.Delete("out\\sub\\b.pas"));
  EXPECT_FALSE(output.Delete("out\\sub"));
  EXPECT_FALSE(output.Delete("out\\ro.pas"));
  EXPECT_FALSE(output.Delete("out\\..\\beside.pas"));
  EXPECT_FALSE(output.Delete("beside.pas"));
  EXPECT_EQ(Names("out"), (std::set<std::string>{"ro.pas", "sub"}));
  EXPECT_TRUE(Exists("beside.pas"));
}

// The current folder, for a file named without a folder part.
TEST_F(OutputFolderTest, OfFileTakesTheFolderOfThePath) {
  OutputFolder here = OutputFolder::OfFile("notes.txt");
  ASSERT_TRUE(here.is_open());
  EXPECT_EQ(Save(here, "notes.txt", "notes"), OsFileError::kNone);
  EXPECT_EQ(ReadFile("notes.txt"), "notes");
  OutputFolder below = OutputFolder::OfFile("out\\sub\\x.pas");
  EXPECT_EQ(Save(below, "out\\sub\\x.pas", "x"), OsFileError::kNone);
  EXPECT_EQ(ReadFile("out/sub/x.pas"), "x");
}

// The names of the temporaries carry the id of the process that wrote
// them; a name of any other form is no temporary.
TEST(TemporaryOwnerTest, ReadsTheProcessOfATemporaryName) {
  static const struct {
    std::string name;
    std::optional<std::uint64_t> owner;
  } cases[] = {
      {TemporaryStem(4711) + "0", 4711},
      {".vandrel-tmp-1-123456", 1},
      {".vandrel-tmp-4294967295-0", 4294967295u},
      {".vandrel-tmp-0-0", 0},
      {".vandrel-tmp-42949672950-0", std::nullopt},
      {".vandrel-tmp-4711-", std::nullopt},
      {".vandrel-tmp--0", std::nullopt},
      {".vandrel-tmp-4711", std::nullopt},
      {".vandrel-tmp-47x1-0", std::nullopt},
      {".vandrel-tmp-4711-0.pas", std::nullopt},
      {".Vandrel-tmp-4711-0", std::nullopt},
      {"x.vandrel-tmp-4711-0", std::nullopt},
      {"kol.pas", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TemporaryOwner(c.name), c.owner) << c.name;
}

}  // namespace
}  // namespace vandrel
