// The two questions the tool answers instead of running: the usage text
// (--help, -h, and the system's own switch, "/?" on Windows) and the version
// (--version). Answering one reads and writes no file and starts no program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vandrel {

enum class InfoRequest { kNone, kHelp, kVersion };

// The first argument that asks for help or for the version decides; every
// other argument is ignored, as the run takes none. Options are compared
// exactly: "--HELP" or "--help=x" ask for nothing.
InfoRequest FindInfoRequest(const std::vector<std::string_view>& arguments);

// The lines of each answer, without line ends.
std::vector<std::string> UsageLines();
std::string VersionLine();  // "vandrel" and the version of the build

// Writes the answer to `request`, each line ending in CR LF, and returns true;
// returns false and writes nothing for kNone.
bool AnswerInfoRequest(InfoRequest request, ConsoleOut& out);

}  // namespace vandrel
