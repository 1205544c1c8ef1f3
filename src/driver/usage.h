// The command line: which action the arguments ask for, and the texts of the
// answers that take the place of a run (the usage text, the version, a usage
// error). Deciding reads and writes no file and starts no program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// The exit status after a usage error.
constexpr int kUsageErrorExitStatus = 2;

enum class Action {
  kRun,         // no arguments: the run in the current folder
  kHelp,        // the usage text
  kVersion,     // the version, copyright and licence
  kCheck,       // the report of what a run's rewriting would change
  kWriteLists,  // the lists made for the library
  kInstall,     // the library of portedlib installed where the compiler looks
  kUninstall,   // that install removed
  kUsageError,  // an argument that is not an option of Options(), or options that do not go together
};

// What an option changes in the action it goes with.
enum class Modifier {
  kForce,  // kWriteLists: lists that exist are written over
};

// What may stand beside an action's option on the command line.
enum class Company {
  // Given first, the option decides; the arguments after it must be
  // options, and are not looked at further.
  kFirstDecides,
  // The option stands alone: beside it only its own modifiers, each once.
  // Any other argument, a modifier of another action too, is refused by
  // naming this option.
  kAlone,
  // Alone as kAlone is, but judged after the modifiers: a modifier of
  // another action beside it is refused by that modifier's own complaint,
  // that it goes only with its actions.
  kAloneAfterModifiers,
};

// One option of the command line, an action or a modifier: each name,
// exactly as typed, asks for it. An option is added by adding its row to
// Options() and what it does where the program's entry answers the
// invocation: the parsing, --help and the tests that hold the manual page,
// the README and doc/internals.md against the table follow from the row.
struct OptionRow {
  std::vector<std::string_view> names;  // as --help shows them
  std::string_view help;                // the description in --help, one line
  // An action's option: its action, and what may stand beside it.
  Action action = Action::kRun;
  Company company = Company::kAlone;
  // A modifier's option: what it changes, and the actions it goes with,
  // each one that another row asks for. (Its action stays kRun.)
  std::optional<Modifier> modifier;
  std::vector<Action> goes_with;
};

// The rows, in the order --help lists them; where options conflict, the
// earlier row is the one a usage error names. The help option has the
// system's own switch besides -h and --help ("/?" on Windows).
const std::vector<OptionRow>& Options();

struct Invocation {
  Action action = Action::kRun;
  // For kUsageError, the first argument that is not an option, as given.
  std::string argument;
  // For kUsageError from options that do not go together, why (one line).
  std::string reason;
  // The modifiers given with the action.
  std::vector<Modifier> modifiers;

  bool Has(Modifier modifier) const;
};

// Every argument must be a name of an option, compared exactly ("--HELP",
// "--help=x" and "help" are none); the first that is not makes a usage error.
// Then, in this order: an option of kFirstDecides given first is the
// answer; an option of kAlone, and then one of kAloneAfterModifiers (the
// first row of each that is given), must stand alone, and between the two a
// modifier given without any of its actions is a usage error.
Invocation ParseArguments(const std::vector<std::string_view>& arguments);
// The same by the rows of `options` instead of Options().
Invocation ParseArguments(const std::vector<std::string_view>& arguments, const std::vector<OptionRow>& options);

// The lines of each answer, without line ends: the usage text and the
// version for standard output, the usage error for standard error.
std::vector<std::string> UsageLines();
std::vector<std::string> VersionLines();
std::vector<std::string> UsageErrorLines(const Invocation& invocation);

}  // namespace vandrel
