// Which kind of system the tool runs on, and the conventions of its command
// line there. The texts for the user that differ by system are chosen from
// these facts by the product (product/usage_system.h).
#pragma once

#include <string_view>

namespace vandrel {

enum class SystemKind {
  kPosix,
  kWindows,
};

SystemKind ThisSystem();

// "/?" on Windows; empty on POSIX, where such a word is an ordinary argument.
std::string_view SystemHelpSwitch();

// The first characters of an option: "-" on POSIX, "-" and "/" on Windows.
std::string_view OptionStarts();

}  // namespace vandrel
