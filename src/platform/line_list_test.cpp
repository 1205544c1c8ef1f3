#include "platform/line_list.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/file_system.h"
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

TEST(JoinLinesTest, EveryLineEndsInCrLf) {
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({""}), "\r\n");
  EXPECT_EQ(JoinLines({"one", "", "three"}), "one\r\n\r\nthree\r\n");
}

class LineListFileTest : public testing::TempFolderTest {};

TEST_F(LineListFileTest, LoadThenSaveNormalisesLineEnds) {
  WriteFile("in.txt", std::string("a\nb\r\n\n\rc\0d\x1a", 11));
  LineList list;
  list.load("in.txt");
  ASSERT_EQ(list.count(), 5);
  EXPECT_EQ(list.get(4), std::string("c\0d\x1a", 4));
  list.save("out.txt");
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
    list.save("big.out");
    EXPECT_EQ(SplitLines(ReadFile("big.out")), expected) << size;
  }
}

// Lines longer than the writer's block go out on their own, between lines
// that are collected as usual.
TEST_F(LineListFileTest, SavesLinesLongerThanAWriteBlock) {
  const std::string long_line(3u << 20, 'x');
  LineList({"a", long_line, "", long_line, "b"}).save("long.out");
  EXPECT_TRUE(ReadFile("long.out") == "a\r\n" + long_line + "\r\n\r\n" + long_line + "\r\nb\r\n");
}

// Copied lines and runs written from where they lie, in a seeded mix that
// fills the block, gathers more spans than one write takes and holds lines
// and runs longer than a block: the file holds them in order.
TEST_F(LineListFileTest, WriterKeepsTheOrderOfLinesAndRuns) {
  std::mt19937_64 random(3);
  std::string source(300000, ' ');
  for (char& c : source) c = static_cast<char>('a' + random() % 26);
  {
    // Copied lines that grow, each between two runs: the spans run out
    // before the block does, again and again.
    std::string expected;
    LineWriter writer("grow.out");
    for (int i = 0; i < 3000; ++i) {
      const std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i / 20), '-');
      writer.Put(line);
      const std::string_view lines = std::string_view(source).substr(static_cast<std::size_t>(i % 7) * 100, 65);
      writer.PutLines(lines);
      expected += line + "\r\n";
      expected += lines;
    }
    writer.Close();
    ASSERT_TRUE(ReadFile("grow.out") == expected);
  }
  // Rounds 4 to 7 keep the lines in a RecordedLines first, and write them
  // between two lines of the writer's own.
  for (int round = 0; round < 8; ++round) {
    const bool recorded = round >= 4;
    std::string expected;
    {
      LineWriter writer("mix.out");
      RecordedLines record;
      LineSink& sink = recorded ? static_cast<LineSink&>(record) : writer;
      if (recorded) {
        writer.Put("first");
        expected += "first\r\n";
      }
      for (int i = 0; i < 6000; ++i) {
        const unsigned kind = random() % 100;
        const std::size_t at = random() % 1000;
        std::size_t size = random() % 70;  // mostly short: many spans
        if (kind >= 90) size = 100 + random() % 2000;
        if (kind >= 99 && round % 4 > 1) size = 60000 + random() % 80000;
        // Now and then a copied line longer than the block.
        const bool long_line = round % 4 > 1 && i % 1000 == 999;
        if (long_line) size = 70000;
        if (kind < 40 || long_line) {
          const std::string line = source.substr(at, size);
          sink.Put(line);  // gone before the writer writes it
          expected += line + "\r\n";
        } else {
          // Apart from the run before, so that the two are not one span.
          const std::string_view lines = std::string_view(source).substr(at + 2 * (i % 2), size);
          sink.PutLines(lines);
          expected += lines;
        }
      }
      if (recorded) {
        record.WriteTo(writer);
        writer.Put("last");
        expected += "last\r\n";
      }
      writer.Close();
    }
    ASSERT_TRUE(ReadFile("mix.out") == expected) << "round " << round;
  }
}

// The room given to a recording bounds what its copied lines take.
TEST(RecordedLinesTest, RefusesLinesBeyondItsRoom) {
  RecordedLines record(200000);
  const std::string line(30000, 'x');
  int taken = 0;
  EXPECT_THROW(
      for (;; ++taken) {
        record.Put(line);
        ASSERT_LE(record.copied_room(), 200000u);
      },
      RecordedLines::Full);
  // Two lines to a block of 64 KiB, three blocks in the room.
  EXPECT_EQ(taken, 6);
  // Long runs of the source are not copied, so they take no room; short
  // ones are, into what the last block has left (5532 bytes).
  for (int i = 0; i < 100; ++i) record.PutLines(line);
  EXPECT_EQ(record.copied_room(), 3u * 65536);
  const std::string_view short_run = std::string_view(line).substr(0, 100);
  for (int i = 0; i < 55; ++i) record.PutLines(short_run);
  EXPECT_THROW(record.PutLines(short_run), RecordedLines::Full);
  EXPECT_EQ(record.copied_room(), 3u * 65536);
}

// Reading ahead: a file of at most the given size is read and told apart
// from others; a larger one, or a device, is left unread.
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
  EXPECT_THROW(FileBytes::ReadIfAtMost("missing.txt", 5, &identity), Failure);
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
        if (way == 2) FileBytes::ReadIfAtMost(device, 1 << 20, &identity);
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
  LineList().save("out.txt");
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
        list.save(c.path);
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
  list.save("sub\\out.pas");
  EXPECT_EQ(ReadFile("sub/out.pas"), "unit a;\r\n");
}

TEST(LineListTest, IndexOutOfBounds) {
  LineList list({"a", "b"});
  list.put(1, "c");
  EXPECT_EQ(list.get(1), "c");
  for (int i : {-1, 2, 32768}) {
    try {
      list.get(i);
      ADD_FAILURE() << i;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), "List index (" + std::to_string(i) + ") out of bounds");
    }
    EXPECT_THROW(list.put(i, "x"), Failure);
  }
}

}  // namespace
}  // namespace vandrel
