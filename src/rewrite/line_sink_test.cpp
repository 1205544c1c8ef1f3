#include "rewrite/line_sink.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class LineWriterTest : public testing::TempFolderTest {};

// Lines longer than the writer's block go out on their own, between lines
// that are collected as usual.
TEST_F(LineWriterTest, SavesLinesLongerThanAWriteBlock) {
  const std::string long_line(3u << 20, 'x');
  testing::SaveLines({"a", long_line, "", long_line, "b"}, "long.out");
  EXPECT_TRUE(ReadFile("long.out") == "a\r\n" + long_line + "\r\n\r\n" + long_line + "\r\nb\r\n");
}

// Copied lines and runs written from where they lie, in a seeded mix that
// fills the block, gathers more spans than one write takes and holds lines
// and runs longer than a block: the file holds them in order.
TEST_F(LineWriterTest, WriterKeepsTheOrderOfLinesAndRuns) {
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

// The room given to a recording bounds what its copied lines take; a line
// beyond it leaves the recording incomplete.
TEST(RecordedLinesTest, RefusesLinesBeyondItsRoom) {
  const std::string line(30000, 'x');
  const std::string_view short_run = std::string_view(line).substr(0, 100);
  {
    RecordedLines record(200000);
    int taken = 0;
    for (; record.complete(); ++taken) {
      record.Put(line);
      ASSERT_LE(record.copied_room(), 200000u);
    }
    // Two lines to a block of 64 KiB, three blocks in the room: the 7th
    // did not fit.
    EXPECT_EQ(taken, 7);
    EXPECT_EQ(record.copied_room(), 3u * 65536);
  }
  RecordedLines record(200000);
  for (int i = 0; i < 6; ++i) record.Put(line);
  // Long runs of the source are not copied, so they take no room; short
  // ones are, into what the last block has left (5532 bytes).
  for (int i = 0; i < 100; ++i) record.PutLines(line);
  EXPECT_EQ(record.copied_room(), 3u * 65536);
  for (int i = 0; i < 55; ++i) record.PutLines(short_run);
  EXPECT_TRUE(record.complete());
  record.PutLines(short_run);
  EXPECT_FALSE(record.complete());
  EXPECT_EQ(record.copied_room(), 3u * 65536);
}

// A writer that cannot create its file: the failure, or with an error in
// hand, a closed writer.
TEST_F(LineWriterTest, CreateFailures) {
  try {
    LineWriter writer("nofolder\\out.txt");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EFCreateError");
    EXPECT_EQ(failure.message(), "Unable to create file \"nofolder\\out.txt\"");
  }
  OsFileError error = OsFileError::kNone;
  OutputFolder here = OutputFolder::OfFile("out.txt");
  LineWriter writer(here, "nofolder\\out.txt", &error);
  EXPECT_FALSE(writer.is_open());
  EXPECT_NE(error, OsFileError::kNone);
}

}  // namespace
}  // namespace vandrel
