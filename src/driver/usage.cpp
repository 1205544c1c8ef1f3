#include "driver/usage.h"

#include <algorithm>

#include "driver/report_options.h"
#include "product/usage_system.h"

namespace vandrel {

namespace {

// Set by the build from project()'s version, the one place it is written.
constexpr std::string_view kVersion = VANDREL_VERSION;

std::vector<OptionRow> MakeOptions() {
  std::vector<std::string_view> help_names = {"-h", "--help"};
  if (!SystemHelpSwitch().empty()) help_names.push_back(SystemHelpSwitch());
  return {
      {help_names, Action::kHelp, "show this text and exit"},
      {{"--version"}, Action::kVersion, "show the version and exit"},
      {{"--check"}, Action::kCheck, "show what a run would change, and change nothing"},
      {{"--write-lists"}, Action::kWriteLists, "write needfiles.txt and renfiles.txt for the library"},
      {{"--force"}, Action::kForce, "with --write-lists: write over lists that exist"},
      {{"--install"}, Action::kInstall, "install the built library where the compiler finds it"},
      {{"--uninstall"}, Action::kUninstall, "remove what --install installed"},
  };
}

const OptionRow* FindOption(std::string_view argument) {
  for (const OptionRow& row : Options())
    if (std::find(row.names.begin(), row.names.end(), argument) != row.names.end()) return &row;
  return nullptr;
}

std::string JoinedNames(const OptionRow& row) {
  std::string joined;
  for (std::string_view name : row.names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// Whether the user meant `argument` as an option: it begins as the options
// of this system do.
bool LooksLikeOption(std::string_view argument) {
  return !argument.empty() && OptionStarts().find(argument.front()) != std::string_view::npos;
}

}  // namespace

const std::vector<OptionRow>& Options() {
  static const std::vector<OptionRow> options = MakeOptions();
  return options;
}

Invocation ParseArguments(const std::vector<std::string_view>& arguments) {
  Invocation invocation;
  for (std::string_view argument : arguments) {
    const OptionRow* option = FindOption(argument);
    if (option == nullptr) return {Action::kUsageError, std::string(argument), {}, false};
    if (invocation.action == Action::kRun) invocation.action = option->action;
  }
  if (invocation.action == Action::kHelp || invocation.action == Action::kVersion) return invocation;
  // Installing and uninstalling are whole actions of their own.
  for (std::string_view alone : {std::string_view("--install"), std::string_view("--uninstall")}) {
    if (std::find(arguments.begin(), arguments.end(), alone) == arguments.end() || arguments.size() == 1) continue;
    const auto other = std::find_if(arguments.begin(), arguments.end(),
                                    [alone](std::string_view argument) { return argument != alone; });
    const std::string reason = other == arguments.end()
                                   ? "vandrel: option '" + std::string(alone) + "' given twice"
                                   : "vandrel: option '" + std::string(alone) + "' cannot be used with '" +
                                         std::string(*other) + "'";
    return {Action::kUsageError, {}, reason, false};
  }
  std::string reason;
  switch (FindReportRequest(arguments, &reason)) {
    case ReportRequest::kNone:
      break;
    case ReportRequest::kCheck:
      invocation.action = Action::kCheck;
      break;
    case ReportRequest::kWriteLists:
    case ReportRequest::kWriteListsOverwriting:
      invocation.action = Action::kWriteLists;
      invocation.overwrite = FindReportRequest(arguments, &reason) == ReportRequest::kWriteListsOverwriting;
      break;
    case ReportRequest::kUsageError:
      invocation.action = Action::kUsageError;
      invocation.reason = reason;
      break;
  }
  return invocation;
}

std::vector<std::string> UsageLines() {
  std::vector<std::string> lines = {
      "Usage: vandrel [OPTION]",
      "",
      "Ports the KOL class library to the Free Pascal compiler. Run it without",
      "arguments in the library's folder. It reads the lists needfiles.txt (the",
      "files to copy, kol.pas among them) and renfiles.txt (the units that get",
      "the prefix kol), writes the rewritten copies into the folder portedlib,",
      "runs the compiler (fpc.exe, on Linux fpc) on portedlib's kol.pas, asks",
      "whether to delete the rewritten sources, and writes the notes",
      "vandrelinfo.txt, which it opens in a viewer. Nothing else is written.",
      "",
      "Options (any other argument is a usage error):",
  };
  // The descriptions start in one column, two blanks after the longest names.
  std::size_t column = 0;
  for (const OptionRow& row : Options()) column = std::max(column, JoinedNames(row).size() + 2);
  for (const OptionRow& row : Options()) {
    const std::string names = JoinedNames(row);
    lines.push_back("  " + names + std::string(column - names.size(), ' ') + std::string(row.help));
  }
  const std::vector<std::string> tail = {
      "",
      "Exit status: 0 at the end of a run; 1 after a failed build (the",
      "compiler's status was not 0) and after the message of a missing list or",
      "listed file;",
      "2 after a usage error; 217 after a failure report. --check ends with 0",
      "when no replacement is flagged, 1 when one renames something other than",
      "a unit (inside a longer word, reached through a \".\", or a name that a",
      "listed file also declares), 2 when it could not check (a list or source",
      "missing, or a source that is no readable plain file). --write-lists ends",
      "with 1 when it wrote nothing (lists there already, or no kol.pas),",
      "--install and --uninstall with 1 when they installed or removed nothing.",
      "",
      "--install, run in the library's folder after a run, copies the compiled",
      "units of portedlib into a folder kol that the compiler's stock",
      "configuration searches for the units' target, and the sources still",
      "there with a Lazarus package kol_package.lpk into kol/lazarus; no fpc.cfg",
      "is changed. It replaces an earlier install of that target whole, and",
      "writes the notes anew.",
      "",
  };
  lines.insert(lines.end(), tail.begin(), tail.end());
  for (std::string_view line : ManualLines()) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> VersionLines() {
  return {
      "vandrel " + std::string(kVersion),
      "Copyright (c) 2026 the vandrel authors",
      // The .zip has LICENSE; the Linux packages carry its text in Debian's
      // copyright file.
      "License MIT, no warranty: see LICENSE (Linux: share/doc/vandrel/copyright).",
  };
}

std::vector<std::string> UsageErrorLines(const Invocation& invocation) {
  std::string first = invocation.reason;
  if (first.empty()) {
    const std::string what = LooksLikeOption(invocation.argument) ? "unknown option" : "unexpected argument";
    first = "vandrel: " + what + " '" + invocation.argument + "'";
  }
  return {first, "Try 'vandrel --help' for more information."};
}

}  // namespace vandrel
