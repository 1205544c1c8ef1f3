// The viewer on a POSIX system, where there is rarely a notepad: the stand-ins
// that the product names, as the program lookup resolves them.
#include "product/viewer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix/program_lookup.h"
#include "product/fixed_names.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

class ViewerTest : public testing::TempFolderTest {
 protected:
  void Executable(const std::string& name) {
    WriteFile(name, "#!/bin/sh\nexit 0\n");
    // Without the execute bits a POSIX system would not run the script as a program.
    chmod((folder() / name).c_str(), 0755);
  }
};

TEST_F(ViewerTest, NotepadFallsBackToVisualEditorLessMore) {
  Executable("np/notepad.exe");
  Executable("np2/notepad");
  Executable("ed/myview");
  Executable("ed/myedit");
  Executable("pager/less");
  Executable("pager/more");
  Executable("more/more");

  static const struct {
    const char* name;
    const char* path;
    const char* visual;
    const char* editor;
    // Null where nothing is found; the check then expects an empty file name.
    const char* file;
    std::vector<std::string> leading;
    int error;
  } cases[] = {
      {"notepad.exe", "np:ed:pager", "myview", "myedit", "np/notepad.exe", {}, 0},
      {"notepad.exe", "np2:ed:pager", "myview", "myedit", "np2/notepad", {}, 0},
      {"notepad.exe", "ed:pager", "myview -x \"a b\"", "myedit", "ed/myview", {"-x", "a b"}, 0},
      {"notepad.exe", "ed:pager", "missing -x", "myedit --wait", "ed/myedit", {"--wait"}, 0},
      {"notepad.exe", "ed:pager", "", "myedit", "ed/myedit", {}, 0},
      {"notepad.exe", "ed:pager", "", "", "pager/less", {"-X", "-f"}, 0},
      {"notepad.exe", "more", "", "", "more/more", {}, 0},
      {"NotePad.EXE", "pager", "", "", "pager/less", {"-X", "-f"}, 0},
      {"notepad.exe", "nowhere", "", "", nullptr, {}, ENOENT},
  };
  // The cases spell the viewer's name out, so they test the product's fallback only while this
  // holds.
  ASSERT_EQ(kViewerProgram, "notepad.exe");
  for (const auto& c : cases) {
    // The system and both variables are passed in, so the environment of the test run has no say
    // in the list.
    const posix::ResolvedProgram found =
        posix::ResolveProgram(c.name, {c.path}, ViewerStandIns(SystemKind::kPosix, c.visual, c.editor));
    EXPECT_EQ(found.file, c.file != nullptr ? c.file : "") << c.name << " on " << c.path << " / " << c.visual;
    EXPECT_EQ(found.leading_arguments, c.leading) << c.name << " on " << c.path << " / " << c.visual;
    EXPECT_EQ(found.error, c.error) << c.name << " on " << c.path << " / " << c.visual;
  }
}

// Windows has its notepad: nothing stands in for it there.
TEST(ViewerStandInsTest, NoneOnWindows) {
  // Both variables are set here, to show that the system is decided on before they count.
  EXPECT_TRUE(ViewerStandIns(SystemKind::kWindows, "myview", "myedit").empty());
}

}  // namespace
}  // namespace vandrel
