// The compiler's units folders where the tool runs on POSIX: below HOME.
#include "finish/units_folders.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vandrel {
namespace {

// HOME as the case sets it (unset for nullptr) for the life of the object,
// then as it was. No folder is made or read: only the paths are formed.
class ScopedHome {
 public:
  explicit ScopedHome(const char* value) {
    if (const char* old = getenv("HOME")) old_ = old;
    if (value != nullptr)
      setenv("HOME", value, 1);
    else
      unsetenv("HOME");
  }
  ~ScopedHome() {
    if (old_)
      setenv("HOME", old_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::optional<std::string> old_;
};

TEST(UnitsFoldersPosixTest, TheUsersFppkgFolderOfTheVersionAndTarget) {
  static const struct {
    const char* home;
    std::vector<std::string> folders;
    const char* reason;
  } cases[] = {
      {"/home/u", {"/home/u/.fppkg/lib/fpc/3.2.2/units/x86_64-win64"}, ""},
      {"/home/u//", {"/home/u/.fppkg/lib/fpc/3.2.2/units/x86_64-win64"}, ""},
      {"/", {"/.fppkg/lib/fpc/3.2.2/units/x86_64-win64"}, ""},
      {"relative/home", {}, "HOME does not name a folder"},
      {"", {}, "HOME does not name a folder"},
      {nullptr, {}, "HOME does not name a folder"},
  };
  for (const auto& c : cases) {
    const ScopedHome home(c.home);
    std::string reason;
    EXPECT_EQ(SearchedUnitsFolders("3.2.2", "x86_64-win64", &reason), c.folders) << (c.home ? c.home : "unset");
    EXPECT_EQ(reason, c.reason) << (c.home ? c.home : "unset");
  }
}

}  // namespace
}  // namespace vandrel
