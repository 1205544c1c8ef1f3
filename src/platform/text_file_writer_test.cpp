/*
 * Drives TextFileWriter against real files in the fixture's temporary folder, and against a device
 * that refuses every write, to pin down the bytes it leaves and the kind and message of each
 * Failure.
 */
#include "platform/text_file_writer.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class TextFileWriterTest : public testing::TempFolderTest {};

TEST_F(TextFileWriterTest, ReplacesAnOldFileAndWritesThroughTheBuffer) {
  // The old 1000 bytes outnumber the 305 written below (300 + 2 + 1 + 2), so any of them left in
  // place would show in the comparison.
  WriteFile("notes.txt", std::string(1000, 'o'));
  TextFileWriter writer = TextFileWriter::OpenNew("notes.txt");
  const std::string long_line(300, 'x');  // more than one buffer
  writer.Write(long_line);
  writer.EndLine();
  writer.Write(" ");
  writer.EndLine();
  writer.Close();
  EXPECT_EQ(ReadFile("notes.txt"), long_line + "\r\n \r\n");
}

TEST_F(TextFileWriterTest, OpenFailures) {
  std::filesystem::create_directory(folder() / "taken");
  static const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"nofolder\\notes.txt", "Invalid filename"},
      {"taken", "Access denied"},
  };
  for (const auto& c : cases) {
    try {
      TextFileWriter::OpenNew(c.path);
      // Reached only when nothing was thrown; ADD_FAILURE() does not leave the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << c.path;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EInOutError") << c.path;
      EXPECT_EQ(failure.message(), c.message) << c.path;
    }
  }
}

// Writes the system does not take are a full disk, whether they go out when
// the buffer fills, on a flush or on the close.
TEST_F(TextFileWriterTest, WritesThatTakeNothingAreAFullDisk) {
  if (PathSeparator() != '/') GTEST_SKIP() << "no device that refuses every write by name";
  for (int way = 0; way < 3; ++way) {
    TextFileWriter writer = TextFileWriter::OpenNew("/dev/full");
    try {
      // 300 bytes do not fit the 256-byte buffer, so Write() itself has to hand some over; the few
      // bytes of the other two ways wait for Flush() or Close().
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
  }
}

}  // namespace
}  // namespace vandrel
