// What shows the notes: the viewer, kViewerProgram (fixed_names.h), and what
// stands in for it where the system has none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system_kind.h"

namespace vandrel {

// The programs tried in turn when kViewerProgram is not found, each a
// program's name and its options (see RunProgram()). None on Windows, where
// the viewer comes with the system. Elsewhere the viewer the user named by
// `visual` (VISUAL), then by `editor` (EDITOR), then less (with -X, so that
// the notes stay on the screen after it ends, and -f, so that it shows the
// file without asking whether to open what it takes for a binary file: the
// notes are in code page 1251, which less in a UTF-8 locale would take for
// one), then more.
std::vector<std::string> ViewerStandIns(SystemKind system, std::string_view visual, std::string_view editor);

// ViewerStandIns() for this system and the process's environment.
std::vector<std::string> ViewerStandIns();

}  // namespace vandrel
