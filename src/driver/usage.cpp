#include "driver/usage.h"

#include <algorithm>
#include <utility>

#include "product/fixed_names.h"
#include "product/usage_system.h"

namespace vandrel {

namespace {

// Set by the build from project()'s version, the one place it is written.
constexpr std::string_view kVersion = VANDREL_VERSION;

OptionRow ActionOption(std::vector<std::string_view> names, Action action, Company company, std::string_view help) {
  OptionRow row;
  row.names = std::move(names);
  row.help = help;
  row.action = action;
  row.company = company;
  return row;
}

OptionRow ModifierOption(std::vector<std::string_view> names, Modifier modifier, std::vector<Action> goes_with,
                         std::string_view help) {
  OptionRow row;
  row.names = std::move(names);
  row.help = help;
  row.modifier = modifier;
  row.goes_with = std::move(goes_with);
  return row;
}

std::vector<OptionRow> MakeOptions() {
  std::vector<std::string_view> help_names = {"-h", "--help"};
  if (!SystemHelpSwitch().empty()) help_names.push_back(SystemHelpSwitch());
  return {
      ActionOption(help_names, Action::kHelp, Company::kFirstDecides, "show this text and exit"),
      ActionOption({"--version"}, Action::kVersion, Company::kFirstDecides, "show the version and exit"),
      ActionOption({"--check"}, Action::kCheck, Company::kAloneAfterModifiers,
                   "show what a run would change, and change nothing"),
      ActionOption({"--write-lists"}, Action::kWriteLists, Company::kAloneAfterModifiers,
                   "write needfiles.txt and renfiles.txt for the library"),
      ModifierOption({"--force"}, Modifier::kForce, {Action::kWriteLists}, "write over lists that exist"),
      ActionOption({"--install"}, Action::kInstall, Company::kAlone,
                   "install the built library where the compiler finds it"),
      ActionOption({"--uninstall"}, Action::kUninstall, Company::kAlone, "remove what --install installed"),
  };
}

const OptionRow* FindOption(const std::vector<OptionRow>& options, std::string_view argument) {
  for (const OptionRow& row : options)
    if (std::find(row.names.begin(), row.names.end(), argument) != row.names.end()) return &row;
  return nullptr;
}

// The row of an action's option; each action of a modifier's goes_with has
// one (the tests of the table see to it), else nullptr.
const OptionRow* RowOf(const std::vector<OptionRow>& options, Action action) {
  for (const OptionRow& row : options)
    if (!row.modifier && row.action == action) return &row;
  return nullptr;
}

// The first names of the rows of `actions`, each between `quote`s, joined
// by " or ".
std::string ActionNames(const std::vector<OptionRow>& options, const std::vector<Action>& actions,
                        std::string_view quote) {
  std::string joined;
  for (Action action : actions) {
    const OptionRow* row = RowOf(options, action);
    if (row == nullptr) continue;
    if (!joined.empty()) joined += " or ";
    joined += std::string(quote) + std::string(row->names.front()) + std::string(quote);
  }
  return joined;
}

bool GoesWith(const OptionRow& modifier, Action action) {
  return std::find(modifier.goes_with.begin(), modifier.goes_with.end(), action) != modifier.goes_with.end();
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// An argument and the row it names.
struct Given {
  std::string_view argument;
  const OptionRow* row;
};

// The first argument that names `row`, or nullptr when none does.
const Given* FindGiven(const std::vector<Given>& given, const OptionRow& row) {
  const auto found = std::find_if(given.begin(), given.end(), [&row](const Given& g) { return g.row == &row; });
  return found == given.end() ? nullptr : &*found;
}

Invocation UsageError(std::string reason) {
  Invocation invocation;
  invocation.action = Action::kUsageError;
  invocation.reason = std::move(reason);
  return invocation;
}

// The first row of `company` that is given, and why it cannot stand where
// it does: empty when beside it there are only its own modifiers, none
// given twice.
struct Alone {
  const OptionRow* row = nullptr;
  std::string reason;
};

Alone JudgeAlone(const std::vector<OptionRow>& options, const std::vector<Given>& given, Company company) {
  for (const OptionRow& row : options) {
    if (row.modifier || row.company != company) continue;
    const Given* chosen = FindGiven(given, row);
    if (chosen == nullptr) continue;
    const std::string option = "vandrel: option " + Quoted(chosen->argument);
    for (const Given& g : given) {
      if (g.row == &row || (g.row->modifier && GoesWith(*g.row, row.action))) continue;
      return {&row, option + " cannot be used with " + Quoted(g.argument)};
    }
    for (const Given& g : given)
      if (std::count_if(given.begin(), given.end(), [&g](const Given& other) { return other.row == g.row; }) > 1)
        return {&row, option + " given twice"};
    return {&row, {}};
  }
  return {};
}

// Why a modifier is given without any action it goes with; empty when none is.
std::string JudgeModifiers(const std::vector<OptionRow>& options, const std::vector<Given>& given) {
  for (const OptionRow& row : options) {
    if (!row.modifier) continue;
    const Given* modifier = FindGiven(given, row);
    if (modifier == nullptr) continue;
    const bool with_one = std::any_of(row.goes_with.begin(), row.goes_with.end(), [&](Action action) {
      const OptionRow* action_row = RowOf(options, action);
      return action_row != nullptr && FindGiven(given, *action_row) != nullptr;
    });
    if (!with_one)
      return "vandrel: option " + Quoted(modifier->argument) + " goes only with " +
             ActionNames(options, row.goes_with, "'");
  }
  return {};
}

std::string JoinedNames(const OptionRow& row) {
  std::string joined;
  for (std::string_view name : row.names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// A modifier's line in --help says what it goes with.
std::string HelpText(const OptionRow& row) {
  if (!row.modifier) return std::string(row.help);
  return "with " + ActionNames(Options(), row.goes_with, "") + ": " + std::string(row.help);
}

// Whether the user meant `argument` as an option: it begins as the options
// of this system do.
bool LooksLikeOption(std::string_view argument) {
  // The test for empty comes first, as front() must not be called on an empty view.
  return !argument.empty() && OptionStarts().find(argument.front()) != std::string_view::npos;
}

}  // namespace

const std::vector<OptionRow>& Options() {
  static const std::vector<OptionRow> options = MakeOptions();
  return options;
}

bool Invocation::Has(Modifier modifier) const {
  return std::find(modifiers.begin(), modifiers.end(), modifier) != modifiers.end();
}

Invocation ParseArguments(const std::vector<std::string_view>& arguments) {
  return ParseArguments(arguments, Options());
}

Invocation ParseArguments(const std::vector<std::string_view>& arguments, const std::vector<OptionRow>& options) {
  std::vector<Given> given;
  for (std::string_view argument : arguments) {
    const OptionRow* row = FindOption(options, argument);
    if (row == nullptr) {
      Invocation invocation;
      invocation.action = Action::kUsageError;
      invocation.argument = argument;
      return invocation;
    }
    given.push_back({argument, row});
  }
  Invocation invocation;
  if (given.empty()) return invocation;
  if (!given.front().row->modifier && given.front().row->company == Company::kFirstDecides) {
    invocation.action = given.front().row->action;
    return invocation;
  }
  Alone alone = JudgeAlone(options, given, Company::kAlone);
  if (!alone.reason.empty()) return UsageError(alone.reason);
  if (std::string reason = JudgeModifiers(options, given); !reason.empty()) return UsageError(reason);
  if (alone.row == nullptr) alone = JudgeAlone(options, given, Company::kAloneAfterModifiers);
  if (!alone.reason.empty()) return UsageError(alone.reason);
  // Every argument is now the chosen action's option or one of its modifiers.
  if (alone.row != nullptr) invocation.action = alone.row->action;
  for (const Given& g : given)
    if (g.row->modifier) invocation.modifiers.push_back(*g.row->modifier);
  return invocation;
}

std::vector<std::string> UsageLines() {
  // The fixed names by their constants, so that the text tells the names the
  // run uses; the test of the usage text holds each line to a console's width.
  const std::string need(kNeedListFile), rename(kRenameListFile), main_unit(kMainUnit), prefix(kRenamePrefix),
      output(kOutputFolder), compiler(kCompilerProgram), notes(kNotesFile);
  std::vector<std::string> lines = {
      "Usage: vandrel [OPTION]",
      "",
      "Ports the KOL class library to the Free Pascal compiler. Run it without",
      "arguments in the library's folder. It reads the lists " + need + " (the",
      "files to copy, " + main_unit + " among them) and " + rename + " (the units that get",
      "the prefix " + prefix + "), writes the rewritten copies into the folder " + output + ",",
      "runs the compiler (" + compiler + ", on Linux fpc) on " + output + "'s " + main_unit + ", asks",
      "whether to delete the rewritten sources, and writes the notes",
      notes + ", which it opens in a viewer. Nothing else is written.",
      "",
      "Options (any other argument is a usage error):",
  };
  // The descriptions start in one column, two blanks after the longest names.
  std::size_t column = 0;
  for (const OptionRow& row : Options()) column = std::max(column, JoinedNames(row).size() + 2);
  for (const OptionRow& row : Options()) {
    const std::string names = JoinedNames(row);
    lines.push_back("  " + names + std::string(column - names.size(), ' ') + HelpText(row));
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
  // A reason is there for options that do not go together; without one the message is built around
  // the argument, and an empty argument shows as ''.
  if (first.empty()) {
    const std::string what = LooksLikeOption(invocation.argument) ? "unknown option" : "unexpected argument";
    first = "vandrel: " + what + " '" + invocation.argument + "'";
  }
  return {first, "Try 'vandrel --help' for more information."};
}

}  // namespace vandrel
