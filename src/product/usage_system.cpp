#include "product/usage_system.h"

namespace vandrel {

std::vector<std::string_view> ManualLines() {
  if (ThisSystem() == SystemKind::kWindows) {
    // The .zip unpacks vandrel.exe and the README side by side.
    return {"The manual: README.md, in the folder of vandrel.exe."};
  }
  // The packages install the page and the README, gzipped, below one prefix:
  // /usr for the .deb, any folder for the .tar.gz or `cmake --install`.
  return {
      "The manual: \"man vandrel\", and the README, share/doc/vandrel/README.md.gz",
      "below the installation's prefix (zless /usr/share/doc/vandrel/README.md.gz).",
  };
}

std::vector<std::string_view> CompilerNotFoundLines() {
  if (ThisSystem() == SystemKind::kWindows) {
    return {
        "vandrel: the compiler fpc.exe was not found on PATH",
        "vandrel: the Free Pascal installer for Windows puts its folder there",
    };
  }
  // The POSIX program lookup tries "fpc.exe", then "fpc"
  // (platform/posix/program_lookup.h).
  return {
      "vandrel: the compiler was not found on PATH (as fpc.exe or fpc)",
      "vandrel: Debian's package fp-compiler has it: apt install fp-compiler",
  };
}

bool CompilerBuildsForWindows() { return ThisSystem() == SystemKind::kWindows; }

std::vector<std::string_view> WindowsUnitsLines() {
  // The compiler on Windows builds for Windows already.
  if (ThisSystem() == SystemKind::kWindows) return {};
  return {
      "vandrel: hint: the compiler built for Linux, but KOL is a Windows library: the units script",
      "vandrel: hint: vandrel-fpc-win64-units (scripts/fpc-win64-units in vandrel's sources) builds the",
      "vandrel: hint: Win64 units and writes an fpc.cfg for them; see \"man vandrel-fpc-win64-units\"",
  };
}

}  // namespace vandrel
