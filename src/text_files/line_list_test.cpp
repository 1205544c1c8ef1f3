#include "text_files/line_list.h"

#include <random>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "platform/file_system.h"
#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLinesTest, LineEndRules) {
  static const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\r\n", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\n", {""}},
      {"\r", {""}},
      {"a\rb\r", {"a", "b"}},
      {"x\n\n\ny", {"x", "", "", "y"}},
      {std::string("a\0b\x1a" "c\n", 6), {std::string("a\0b\x1a" "c", 5)}},
      {"\x1a", {"\x1a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

class LineListFileTest : public testing::TempFolderTest {};

TEST_F(LineListFileTest, LoadThenSaveNormalisesLineEnds) {
  WriteFile("in.txt", std::string("a\nb\r\n\n\rc\0d\x1a", 11));
  LineList list;
  list.load("in.txt");
  ASSERT_EQ(list.lines().size(), 5u);
  EXPECT_EQ(list.lines()[4], std::string("c\0d\x1a", 4));
  testing::SaveLines(list, "out.txt");
  EXPECT_EQ(ReadFile("out.txt"), std::string("a\r\nb\r\n\r\n\r\nc\0d\x1a\r\n", 16));
}

TEST_F(LineListFileTest, LoadReplacesContent) {
  WriteFile("one.txt", "x\ny\n");
  WriteFile("two.txt", "z");
  LineList list;
  list.load("one.txt");
  list.load("two.txt");
  EXPECT_EQ(list.lines(), Lines{"z"});
}

// Files across the sizes of the doubling reads (1 KiB, then 2, 4, ...) must
// load whole, whatever the boundary a line end falls on.
TEST_F(LineListFileTest, LoadsAcrossReadBoundaries) {
  for (std::size_t size : {1023u, 1024u, 1025u, 3071u, 3072u, 3073u, 7169u, 200000u}) {
    std::string bytes;
    Lines expected;
    while (bytes.size() < size) {
      std::string line(std::min<std::size_t>(37, size - bytes.size()), 'a' + expected.size() % 26);
      bytes += line;
      expected.push_back(line);
      if (bytes.size() < size) bytes += (expected.size() % 3 == 0) ? "\r\n" : "\n";
    }
    bytes.resize(size);
    expected = SplitLines(bytes);
    WriteFile("big.txt", bytes);
    LineList list;
    list.load("big.txt");
    ASSERT_EQ(list.lines(), expected) << size;
    testing::SaveLines(list, "big.out");
    EXPECT_EQ(SplitLines(ReadFile("big.out")), expected) << size;
  }
}

// Reading ahead: a file of at most the given size is read and told apart
// from others; a larger one, a device, or one that cannot be opened is left
// unread, without a failure.
TEST_F(LineListFileTest, ReadIfAtMostTellsTheFileAndLeavesOthersUnread) {
  WriteFile("a.txt", "12345");
  WriteFile("b.txt", "12345");
  FileIdentity identity;
  const std::optional<FileBytes> bytes = FileBytes::ReadIfAtMost("a.txt", 5, &identity);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->view(), "12345");
  FileIdentity by_path;
  ASSERT_TRUE(IdentifyEntry("a.txt", &by_path));
  EXPECT_TRUE(identity == by_path);
  ASSERT_TRUE(IdentifyEntry("b.txt", &by_path));
  EXPECT_FALSE(identity == by_path);
  EXPECT_FALSE(FileBytes::ReadIfAtMost("a.txt", 4, &identity).has_value());
  EXPECT_FALSE(FileBytes::ReadIfAtMost("missing.txt", 5, &identity).has_value());
  // The same without a limit or an identity, for the saving thread.
  const std::optional<FileBytes> any = FileBytes::ReadIfOpens("a.txt");
  ASSERT_TRUE(any.has_value());
  EXPECT_EQ(any->view(), "12345");
  std::filesystem::create_directory(folder() / "dir");
  for (const char* path : {"missing.txt", "dir"}) EXPECT_FALSE(FileBytes::ReadIfOpens(path).has_value()) << path;
}

// A device is no file to read: it may never end (/dev/zero) or wait for
// input. It fails at the open, as a file that cannot be opened.
TEST_F(LineListFileTest, OnlyPlainFilesAreRead) {
  const bool posix = PathSeparator() == '/';
  for (const std::string device : {posix ? "/dev/null" : "NUL", posix ? "/dev/zero" : "CON"}) {
    FileIdentity identity;
    for (int way = 0; way < 3; ++way) {
      try {
        if (way == 0) LineList().load(device);
        if (way == 1) FileBytes::Read(device);
        if (way == 2) {
          // Where a missing file is no failure, neither is a device: it is
          // left unread.
          EXPECT_FALSE(FileBytes::ReadIfAtMost(device, 1 << 20, &identity).has_value()) << device;
          EXPECT_FALSE(FileBytes::ReadIfOpens(device).has_value()) << device;
          continue;
        }
        ADD_FAILURE() << device << " read, way " << way;
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), "EFOpenError") << device;
        EXPECT_EQ(failure.message(), "Unable to open file \"" + device + "\"") << device;
      }
    }
  }
}

TEST_F(LineListFileTest, SaveEmptyListGivesEmptyFileAndReplacesOld) {
  WriteFile("out.txt", "old content\r\n");
  testing::SaveLines(LineList(), "out.txt");
  EXPECT_TRUE(Exists("out.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "");
}

TEST_F(LineListFileTest, OpenAndCreateFailures) {
  std::filesystem::create_directory(folder() / "dir");
  WriteFile("in.txt", "x\r\n");
  static const struct {
    bool load;
    std::string path;
    std::string kind;
    std::string message;
  } cases[] = {
      {true, "missing.txt", "EFOpenError", "Unable to open file \"missing.txt\""},
      {true, "dir", "EFOpenError", "Unable to open file \"dir\""},
      {true, "", "EFOpenError", "Unable to open file \"\""},
      {false, "nofolder\\out.txt", "EFCreateError", "Unable to create file \"nofolder\\out.txt\""},
      {false, "dir", "EFCreateError", "Unable to create file \"dir\""},
      // Not the files of the bytes before the byte 0.
      {true, std::string("in.txt") + '\0' + ".old", "EFOpenError",
       std::string("Unable to open file \"in.txt") + '\0' + ".old\""},
      {false, std::string("in.txt") + '\0' + ".old", "EFCreateError",
       std::string("Unable to create file \"in.txt") + '\0' + ".old\""},
  };
  for (const auto& c : cases) {
    LineList list;
    try {
      if (c.load)
        list.load(c.path);
      else
        testing::SaveLines(list, c.path);
      ADD_FAILURE() << "no failure for " << c.path;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), c.kind) << c.path;
      EXPECT_EQ(failure.message(), c.message) << c.path;
    }
  }
}

TEST_F(LineListFileTest, BackslashPathsReachSubfolders) {
  WriteFile("sub/in.pas", "unit a;");
  LineList list;
  list.load("sub\\in.pas");
  testing::SaveLines(list, "sub\\out.pas");
  EXPECT_EQ(ReadFile("sub/out.pas"), "unit a;\r\n");
}

}  // namespace
}  // namespace vandrel
