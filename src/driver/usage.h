// The command line: which action the arguments ask for, and the texts of the
// answers that take the place of a run (the usage text, the version, a usage
// error). Deciding reads and writes no file and starts no program.
#pragma once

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
  kForce,       // with kWriteLists only: lists that exist are written over
  kInstall,     // the library of portedlib installed where the compiler looks
  kUninstall,   // that install removed
  kUsageError,  // an argument that is not an option of kOptions, or options that do not go together
};

// One option of the command line: each name, exactly as typed, asks for the
// action. An option is added by adding its row here (and its action, and
// what the action does, where the program's entry answers it).
struct OptionRow {
  std::vector<std::string_view> names;  // as --help shows them
  Action action;
  std::string_view help;  // the description in --help, one line
};

// The rows, in the order --help lists them. The help option has the
// system's own switch besides -h and --help ("/?" on Windows).
const std::vector<OptionRow>& Options();

struct Invocation {
  Action action = Action::kRun;
  // For kUsageError, the first argument that is not an option, as given.
  std::string argument;
  // For kUsageError from options that do not go together, why (one line).
  std::string reason;
  bool overwrite = false;  // kWriteLists with --force
};

// Every argument must be a name of an option, compared exactly ("--HELP",
// "--help=x" and "help" are none); the first that is not makes a usage error.
// Of several options the first decides, except that --check, --write-lists
// (with --force), --install and --uninstall stand alone: any other argument
// beside them is a usage error, and so is --force without --write-lists.
Invocation ParseArguments(const std::vector<std::string_view>& arguments);

// The lines of each answer, without line ends: the usage text and the
// version for standard output, the usage error for standard error.
std::vector<std::string> UsageLines();
std::vector<std::string> VersionLines();
std::vector<std::string> UsageErrorLines(const Invocation& invocation);

}  // namespace vandrel
