#include "product/usage_system.h"

#include "product/fixed_names.h"

namespace vandrel {

namespace {

// The compiler's name in the texts is the one the tool runs.
constexpr std::string_view kCompilerWas = "vandrel: the compiler ";
constexpr std::string_view kNotFoundOnPath = " was not found on PATH";
constexpr std::string_view kNotFoundAs = "vandrel: the compiler was not found on PATH (as ";
constexpr std::string_view kOrWithoutExe = " or fpc)";

}  // namespace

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
        fixed_names::Joined<kCompilerWas, kCompilerProgram, kNotFoundOnPath>::kText,
        "vandrel: the Free Pascal installer for Windows puts its folder there",
    };
  }
  // The POSIX program lookup tries "fpc.exe", then "fpc"
  // (platform/posix/program_lookup.h).
  return {
      fixed_names::Joined<kNotFoundAs, kCompilerProgram, kOrWithoutExe>::kText,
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
