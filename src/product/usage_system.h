// What the texts for the user take from the system the tool runs on: the
// help switch its users type besides -h and --help and how an option begins
// (the system's own conventions, platform/system_kind.h), where an installed
// vandrel keeps its manual, and where the compiler comes from.
#pragma once

#include <string_view>
#include <vector>

#include "platform/system_kind.h"

namespace vandrel {

// The lines that tell where the manual of an installed copy is.
std::vector<std::string_view> ManualLines();

// The hint on standard error when the compiler is not found: under which
// names it was looked for, and where to get it.
std::vector<std::string_view> CompilerNotFoundLines();

// True where the compiler's own target is the system KOL programs run on
// (Windows): there the notes tell how to add the library's folder to
// fpc.cfg. Elsewhere a program is built for Windows with the target's
// switches, which the notes give as a whole command.
bool CompilerBuildsForWindows();

// The hint on standard error when a build failed with a compiler that
// builds for the system the tool runs on rather than for Windows: how to
// get the Windows units. None where the tool runs on Windows.
std::vector<std::string_view> WindowsUnitsLines();

}  // namespace vandrel
