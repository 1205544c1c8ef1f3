// Where the compiler's stock configuration looks for installed units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// The folders the compiler's stock configuration searches for the units of
// `target` (cpu-os, as "x86_64-win64") built by compiler `version`, to one
// of which the installed library's own folder is added, the first choice
// first: on POSIX $HOME/.fppkg/lib/fpc/<version>/units/<target>; on Windows
// the user's own %LOCALAPPDATA%\FreePascal\fppkg\units\<target>, then
// <the compiler's folder>\units\<target> (fpc.exe lies in its bin\<host>).
// Empty when the system tells none of the folders they start from, with why
// in `*reason`.
std::vector<std::string> SearchedUnitsFolders(std::string_view version, std::string_view target,
                                              std::string* reason);

}  // namespace vandrel
