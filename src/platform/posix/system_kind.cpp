#include "product/usage_system.h"

namespace vandrel {

std::string_view SystemHelpSwitch() { return {}; }

// "/home/you/x" is a path, not a switch.
std::string_view OptionStarts() { return "-"; }

std::vector<std::string_view> ManualLines() {
  // The packages install the page and the README, gzipped, below one prefix:
  // /usr for the .deb, any folder for the .tar.gz or `cmake --install`.
  return {
      "The manual: \"man vandrel\", and the README, share/doc/vandrel/README.md.gz",
      "below the installation's prefix (zless /usr/share/doc/vandrel/README.md.gz).",
  };
}

std::vector<std::string_view> CompilerNotFoundLines() {
  // The program lookup tries "fpc.exe", then "fpc" (posix/program_lookup.h).
  return {
      "vandrel: the compiler was not found on PATH (as fpc.exe or fpc)",
      "vandrel: Debian's package fp-compiler has it: apt install fp-compiler",
  };
}

bool CompilerBuildsForWindows() { return false; }

std::vector<std::string_view> WindowsUnitsLines() {
  return {
      "vandrel: hint: the compiler built for Linux, but KOL is a Windows library: the units script",
      "vandrel: hint: vandrel-fpc-win64-units (scripts/fpc-win64-units in vandrel's sources) builds the",
      "vandrel: hint: Win64 units and writes an fpc.cfg for them; see \"man vandrel-fpc-win64-units\"",
  };
}

}  // namespace vandrel
