#include "driver/usage.h"

#include <algorithm>

#include "platform/usage_system.h"

namespace vandrel {

namespace {

// Set by the build from project()'s version, the one place it is written.
constexpr std::string_view kVersion = VANDREL_VERSION;

bool AsksForHelp(std::string_view argument) {
  const std::string_view system_switch = SystemHelpSwitch();
  return argument == "--help" || argument == "-h" || (!system_switch.empty() && argument == system_switch);
}

}  // namespace

InfoRequest FindInfoRequest(const std::vector<std::string_view>& arguments) {
  for (std::string_view argument : arguments) {
    if (AsksForHelp(argument)) return InfoRequest::kHelp;
    if (argument == "--version") return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

std::vector<std::string> UsageLines() {
  std::string help_options = "-h, --help";
  if (!SystemHelpSwitch().empty()) help_options += ", " + std::string(SystemHelpSwitch());
  const std::string version_options = "--version";
  // The descriptions start in one column, two blanks after the longer names.
  const std::size_t column = std::max(help_options.size(), version_options.size()) + 2;
  auto option_line = [column](const std::string& names, std::string_view what) {
    return "  " + names + std::string(column - names.size(), ' ') + std::string(what);
  };
  std::vector<std::string> lines = {
      "Usage: vandrel [--help | --version]",
      "",
      "Ports the KOL class library to the Free Pascal compiler. Run it without",
      "arguments in the library's folder. It reads the lists needfiles.txt (the",
      "files to copy, kol.pas among them) and renfiles.txt (the units that get",
      "the prefix kol), writes the rewritten copies into the folder portedlib,",
      "runs the compiler (fpc.exe, on Linux fpc) on portedlib's kol.pas, asks",
      "whether to delete the rewritten sources, and writes the notes",
      "vandrelinfo.txt, which it opens in a viewer. Nothing else is written.",
      "",
      "Options (any other argument is ignored):",
      option_line(help_options, "show this text and exit"),
      option_line(version_options, "show the version and exit"),
      "",
      "Exit status: 0 at the end of a run, also after an error message and its",
      "wait for Enter; 217 after a failure report.",
      "",
  };
  for (std::string_view line : ManualLines()) lines.emplace_back(line);
  return lines;
}

std::string VersionLine() { return "vandrel " + std::string(kVersion); }

bool AnswerInfoRequest(InfoRequest request, ConsoleOut& out) {
  switch (request) {
    case InfoRequest::kNone:
      return false;
    case InfoRequest::kHelp:
      for (const std::string& line : UsageLines()) out.WriteLine(line);
      return true;
    case InfoRequest::kVersion:
      out.WriteLine(VersionLine());
      return true;
  }
  return false;
}

}  // namespace vandrel
