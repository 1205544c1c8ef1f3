// --write-lists in a tree that holds what only POSIX systems make there:
// named pipes, and links that any user may make.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lists/make_lists.h"
#include "product/fixed_names.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

using PosixMakeListsTest = testing::TempFolderTest;

// What a tree may hold besides plain files, each named by kol.pas: a
// subfolder, a file named like a folder of the system root, a link within
// the library and one out of it, a named pipe, a link loop, and a unit only
// as NAME.pp. The files are listed; the others are left out, each with why,
// and nothing is read from them.
TEST_F(PosixMakeListsTest, HostileEntriesAreLeftOutWithTheirReasons) {
  WriteFile("KOL.pas",
            "unit KOL;\r\n{$I sub.inc}\r\n{$I tmp}\r\n{$I alias.inc}\r\n{$I outside.inc}\r\n{$I pipe.inc}\r\n"
            "{$I loop.inc}\r\ninterface\r\nuses Graphs, Only;\r\nimplementation\r\nend.\r\n");
  fs::create_directory(folder() / "sub.inc");
  WriteFile("tmp", "{ a file named like /tmp }\r\n");
  WriteFile("real.inc", "{ the file of a link within the library }\r\n");
  fs::create_symlink("real.inc", folder() / "alias.inc");
  WriteFile("../elsewhere.inc", "{ not the library's }\r\n");
  fs::create_symlink("../elsewhere.inc", folder() / "outside.inc");
  fs::create_symlink("../elsewhere.inc", folder() / "linked.pas");
  ASSERT_EQ(mkfifo((folder() / "pipe.inc").c_str(), 0600), 0);
  fs::create_symlink("loop.inc", folder() / "loop.inc");
  WriteFile("only.pp", "unit only;\r\ninterface\r\nimplementation\r\nend.\r\n");

  WriteFile("graphs.pas", "unit graphs;\r\nend.\r\n");
  const LibraryLists lists = MakeLists({}, kRenamePrefix);
  const std::set<std::string> need(lists.need.begin(), lists.need.end());
  for (const char* listed : {"tmp", "alias.inc", "only.pp", "graphs.pas"})
    EXPECT_EQ(need.count(listed), 1u) << listed;
  for (const char* kept_out : {"sub.inc", "outside.inc", "linked.pas", "pipe.inc", "loop.inc", "real.inc"})
    EXPECT_EQ(need.count(kept_out), 0u) << kept_out;
  std::string report;
  for (const std::string& line : lists.report) report += line + "\n";
  for (const char* says : {"needfiles.txt: only.pp (used by KOL.pas)", "needfiles.txt: tmp (included by KOL.pas)",
                           "left out: sub.inc (a folder, not a file)",
                           "left out: outside.inc (a link that leads out of the library's folder)",
                           "left out: linked.pas (a link that leads out of the library's folder)",
                           "left out: pipe.inc (not a plain file", "left out: loop.inc (not a plain file"})
    EXPECT_NE(report.find(says), std::string::npos) << says << "\n" << report;
}

}  // namespace
}  // namespace vandrel
