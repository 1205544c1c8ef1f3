// What the usage text takes from the system it runs on: the help switch its
// users type besides -h and --help, and where an installed vandrel keeps its
// manual.
#pragma once

#include <string_view>
#include <vector>

namespace vandrel {

// "/?" on Windows; empty on POSIX, where such a word is an ordinary argument.
std::string_view SystemHelpSwitch();

// The lines that tell where the manual of an installed copy is.
std::vector<std::string_view> ManualLines();

}  // namespace vandrel
