#include "product/usage_system.h"

namespace vandrel {

std::string_view SystemHelpSwitch() { return "/?"; }

std::string_view OptionStarts() { return "-/"; }

std::vector<std::string_view> ManualLines() {
  // The .zip unpacks vandrel.exe and the README side by side.
  return {"The manual: README.md, in the folder of vandrel.exe."};
}

std::vector<std::string_view> CompilerNotFoundLines() {
  return {
      "vandrel: the compiler fpc.exe was not found on PATH",
      "vandrel: the Free Pascal installer for Windows puts its folder there",
  };
}

bool CompilerBuildsForWindows() { return true; }

// The compiler here builds for Windows already.
std::vector<std::string_view> WindowsUnitsLines() { return {}; }

}  // namespace vandrel
