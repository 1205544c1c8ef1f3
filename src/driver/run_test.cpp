/*
 * Pins down the two tests that list entries must pass: CheckFiles against files made on disk, and
 * LeavesOutputFolder against entry texts for which no file is made.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include "support/line_files.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class CheckFilesTest : public testing::TempFolderTest {};

TEST_F(CheckFilesTest, EveryEntryMustBeAFile) {
  WriteFile("a.pas", "");
  WriteFile("sub/b.pas", "");
  EXPECT_TRUE(CheckFiles(LineList()));
  EXPECT_TRUE(CheckFiles(testing::ListOf({"a.pas", "sub\\b.pas", "a.pas"})));
  EXPECT_FALSE(CheckFiles(testing::ListOf({"a.pas", "missing.pas"})));
  EXPECT_FALSE(CheckFiles(testing::ListOf({"sub"})));
  // An empty entry names no file, so it fails the list even beside a good one.
  EXPECT_FALSE(CheckFiles(testing::ListOf({"a.pas", ""})));
}

TEST(LeavesOutputFolderTest, AbsoluteDriveAndParentEntries) {
  // A ".." counts only as a whole segment: "..a.pas", "a..pas" and "..." stay inside, while "a/.."
  // is refused although it would resolve to the folder itself.
  static const struct {
    const char* entry;
    bool leaves;
  } cases[] = {
      {"a.pas", false},        {"sub\\a.pas", false},  {"sub/a.pas", false},   {"..a.pas", false},
      {"a..pas", false},       {"sub\\..x\\a", false}, {"...", false},         {"", false},
      {"..\\kol.pas", true},   {"../kol.pas", true},   {"..", true},           {"a\\..\\..\\x", true},
      {"a/..", true},          {"\\x.pas", true},      {"/abs/x.pas", true},   {"\\\\server\\x", true},
      {"C:\\x.pas", true},     {"c:x.pas", true},
  };
  for (const auto& c : cases) EXPECT_EQ(LeavesOutputFolder(c.entry), c.leaves) << c.entry;
}

}  // namespace
}  // namespace vandrel
