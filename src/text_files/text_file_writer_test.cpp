/*
 * Checks in a temporary folder that closing a writer replaces the old file whole, and that a path
 * where no file can be put fails at the open with its own message.
 */
#include "text_files/text_file_writer.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class TextFileWriterTest : public testing::TempFolderTest {};

TEST_F(TextFileWriterTest, ReplacesAnOldFileAndWritesThroughTheBuffer) {
  // Longer than the 305 bytes written below (300 + 2 + 1 + 2), so old bytes left at the end would
  // show.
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
      // Reached only when OpenNew() returns without a failure.
      ADD_FAILURE() << c.path;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EInOutError") << c.path;
      EXPECT_EQ(failure.message(), c.message) << c.path;
    }
  }
}

}  // namespace
}  // namespace vandrel
