// The names that the tool works with, fixed in the program: it reads no
// settings, and no argument changes them. Kept here, in the layer that
// every part of the tool builds on, so that the run, the rewriting and the
// finishing stages share one copy of them.
#pragma once

#include <string_view>

namespace vandrel {

// The two lists, in the current folder.
constexpr std::string_view kNeedListFile = "needfiles.txt";
constexpr std::string_view kRenameListFile = "renfiles.txt";

// What the units named in the rename list get before their names.
constexpr std::string_view kRenamePrefix = "kol";

// The folder below the current one that receives the rewritten copies.
constexpr std::string_view kOutputFolder = "portedlib";

// The compiler and its command line: the adapted main unit in the output
// folder.
constexpr std::string_view kCompilerProgram = "fpc.exe";
constexpr std::string_view kCompilerArguments = "-Mdelphi -Rintel -OG2p3 -Xs -XX -CX -Sg portedlib\\kol.pas";

// The notes, in the current folder, and the viewer they are shown in.
constexpr std::string_view kNotesFile = "vandrelinfo.txt";
constexpr std::string_view kViewerProgram = "notepad.exe";

}  // namespace vandrel
