// The compiler's units folders where the tool runs on Windows: the user's
// own below LOCALAPPDATA, then those of the compiler found on PATH.
#include "finish/units_folders.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vandrel {
namespace {

// An environment variable as the case sets it (unset for nullptr) for the
// life of the object, then as it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    char old[32768];
    const DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
    if (length != 0 && length < sizeof old) old_ = std::string(old, length);
    SetEnvironmentVariableA(name, value);
  }
  ~ScopedVariable() { SetEnvironmentVariableA(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

using UnitsFoldersWindowsTest = testing::TempFolderTest;

TEST_F(UnitsFoldersWindowsTest, TheUsersFolderThenTheCompilersOwn) {
  WriteFile("fpc/bin/x86_64-win64/fpc.exe", "");
  WriteFile("fpc/other/x86_64-win64/fpc.exe", "");
  const std::string here = folder().string();
  const std::string compiler_bin = here + "\\fpc\\bin\\x86_64-win64";
  const std::string not_bin = here + "\\fpc\\other\\x86_64-win64";
  static const struct {
    const char* local;
    bool compiler_on_path;
    bool compiler_in_bin;
    std::vector<std::string> folders;  // "@" stands for the temporary folder
    const char* reason;
  } cases[] = {
      {"C:\\Users\\u\\AppData\\Local", false, true, {"C:\\Users\\u\\AppData\\Local\\FreePascal\\fppkg\\units\\x86_64-win64"}, ""},
      {"C:\\Users\\u\\AppData\\Local\\/", false, true, {"C:\\Users\\u\\AppData\\Local\\FreePascal\\fppkg\\units\\x86_64-win64"}, ""},
      {"C:\\Local", true, true, {"C:\\Local\\FreePascal\\fppkg\\units\\x86_64-win64", "@\\fpc\\units\\x86_64-win64"}, ""},
      {nullptr, true, true, {"@\\fpc\\units\\x86_64-win64"}, ""},
      // A compiler that does not lie in bin\<host> tells no folder.
      {nullptr, true, false, {}, "LOCALAPPDATA is not set, and fpc.exe is not on PATH"},
      {nullptr, false, true, {}, "LOCALAPPDATA is not set, and fpc.exe is not on PATH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local ? c.local : "unset");
    const ScopedVariable local("LOCALAPPDATA", c.local);
    const std::string path = c.compiler_on_path ? (c.compiler_in_bin ? compiler_bin : not_bin) : here + "\\nowhere";
    const ScopedVariable search("PATH", path.c_str());
    std::vector<std::string> expected;
    for (std::string folder : c.folders) {
      if (folder.starts_with("@")) folder = here + folder.substr(1);
      expected.push_back(folder);
    }
    std::string reason;
    const std::vector<std::string> found = SearchedUnitsFolders("3.2.2", "x86_64-win64", &reason);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(_stricmp(found[i].c_str(), expected[i].c_str()), 0) << found[i];
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace
}  // namespace vandrel
