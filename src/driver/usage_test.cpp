/*
 * Checks how command-line arguments become an action with its modifiers, and what is printed for
 * help, for the version and for a usage error. Arguments go through ParseArguments, and the
 * Invocation it returns is compared field by field or handed to UsageErrorLines for its text.
 * Tables of command lines fix which complaint wins when several apply: a word that is no option
 * comes before options that clash. Other tests walk the rows of Options() itself, so a row added
 * there is checked without a new case here.
 */
#include "driver/usage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "product/usage_system.h"

namespace vandrel {
namespace {

// Labels a failed case with its arguments. The brackets keep blanks and empty arguments visible:
// {"x", ""} gives "[x][]", while no arguments at all give an empty label.
std::string Shown(const std::vector<std::string_view>& arguments) {
  std::string shown;
  for (std::string_view argument : arguments) shown += "[" + std::string(argument) + "]";
  return shown;
}

// The row of an action's option; nullptr when there is none.
const OptionRow* ActionRow(Action action) {
  // Rows with a modifier are passed over before the comparison, because their action field is not
  // what they ask for and could match by accident.
  for (const OptionRow& row : Options())
    if (!row.modifier && row.action == action) return &row;
  return nullptr;
}

// Covers the action and the argument named in an error. Where help or version comes first, valid
// options after it change nothing: "--version -h" still asks for the version. A word that is no
// option is refused even there, so "--help -V" is an error that names -V. The expected argument is
// also empty when valid options merely clash, as in "--check --help"; the wording of such refusals
// is checked by the next test.
TEST(ParseArgumentsTest, EachArgumentIsAnOptionAndTheFirstDecides) {
  static const struct {
    std::vector<std::string_view> arguments;
    Action action;
    const char* argument;  // the one named in a usage error
  } cases[] = {
      {{}, Action::kRun, ""},
      {{"--help"}, Action::kHelp, ""},
      {{"-h"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"--version", "-h"}, Action::kVersion, ""},
      {{"-h", "--version", "--help"}, Action::kHelp, ""},
      // Near misses and other words are no options: the first of them is
      // named, wherever it stands.
      {{"-V"}, Action::kUsageError, "-V"},
      {{"--hlep"}, Action::kUsageError, "--hlep"},
      {{"--HELP"}, Action::kUsageError, "--HELP"},
      {{"-H"}, Action::kUsageError, "-H"},
      {{"-help"}, Action::kUsageError, "-help"},
      {{"--help=all"}, Action::kUsageError, "--help=all"},
      {{"--versions"}, Action::kUsageError, "--versions"},
      {{" --help"}, Action::kUsageError, " --help"},
      {{"--"}, Action::kUsageError, "--"},
      {{"-"}, Action::kUsageError, "-"},
      {{"help"}, Action::kUsageError, "help"},
      {{"needfiles.txt"}, Action::kUsageError, "needfiles.txt"},
      {{""}, Action::kUsageError, ""},
      {{"-?"}, Action::kUsageError, "-?"},
      {{"--help", "-V"}, Action::kUsageError, "-V"},
      {{"x", "--help"}, Action::kUsageError, "x"},
      {{"--version", "a", "b"}, Action::kUsageError, "a"},
      // The reports stand alone; --force goes with --write-lists only.
      {{"--check"}, Action::kCheck, ""},
      {{"--write-lists"}, Action::kWriteLists, ""},
      {{"--force", "--write-lists"}, Action::kWriteLists, ""},
      {{"--help", "--check"}, Action::kHelp, ""},
      {{"--check", "--help"}, Action::kUsageError, ""},
      {{"--force"}, Action::kUsageError, ""},
      {{"--check", "--force"}, Action::kUsageError, ""},
      {{"--check", "x"}, Action::kUsageError, "x"},
  };
  // The checks are EXPECT, not ASSERT, so one failing case does not hide the cases after it.
  for (const auto& c : cases) {
    const Invocation invocation = ParseArguments(c.arguments);
    EXPECT_EQ(invocation.action, c.action) << Shown(c.arguments);
    EXPECT_EQ(invocation.argument, c.argument) << Shown(c.arguments);
  }
}

// The options that stand alone, and the modifier that goes with one of
// them: what is asked for, and the usage error's first line when nothing is.
TEST(ParseArgumentsTest, ActionsStandAloneAndModifiersGoWithTheirActions) {
  static const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // A refused command line carries no modifier: the usage error cases expect false here even
    // where --force was given.
    bool force;
    // In a clash the second name is the first other option on the command line: "--force
    // --write-lists --check" says that --check cannot be used with --force, not with
    // --write-lists.
    const char* error;  // the usage error's first line
  } cases[] = {
      {{}, Action::kRun, false, ""},
      {{"--check"}, Action::kCheck, false, ""},
      {{"--write-lists"}, Action::kWriteLists, false, ""},
      {{"--write-lists", "--force"}, Action::kWriteLists, true, ""},
      {{"--force", "--write-lists"}, Action::kWriteLists, true, ""},
      {{"--install"}, Action::kInstall, false, ""},
      {{"--uninstall"}, Action::kUninstall, false, ""},
      // A modifier without its action complains first, unless an option
      // that takes nothing beside it stands there.
      {{"--force"}, Action::kUsageError, false, "vandrel: option '--force' goes only with '--write-lists'"},
      {{"--check", "--force"}, Action::kUsageError, false, "vandrel: option '--force' goes only with '--write-lists'"},
      {{"--force", "--help"}, Action::kUsageError, false, "vandrel: option '--force' goes only with '--write-lists'"},
      {{"--force", "--uninstall"}, Action::kUsageError, false,
       "vandrel: option '--uninstall' cannot be used with '--force'"},
      // Of two options that stand alone, the earlier row is named.
      {{"--check", "--write-lists"}, Action::kUsageError, false,
       "vandrel: option '--check' cannot be used with '--write-lists'"},
      {{"--write-lists", "--check"}, Action::kUsageError, false,
       "vandrel: option '--check' cannot be used with '--write-lists'"},
      {{"--force", "--write-lists", "--check"}, Action::kUsageError, false,
       "vandrel: option '--check' cannot be used with '--force'"},
      {{"--uninstall", "--install"}, Action::kUsageError, false,
       "vandrel: option '--install' cannot be used with '--uninstall'"},
      {{"--check", "--install"}, Action::kUsageError, false,
       "vandrel: option '--install' cannot be used with '--check'"},
      {{"--write-lists", "--help"}, Action::kUsageError, false,
       "vandrel: option '--write-lists' cannot be used with '--help'"},
      {{"--check", "--version"}, Action::kUsageError, false,
       "vandrel: option '--check' cannot be used with '--version'"},
      // Each once; a modifier given twice names its action.
      {{"--check", "--check"}, Action::kUsageError, false, "vandrel: option '--check' given twice"},
      {{"--write-lists", "--force", "--force"}, Action::kUsageError, false,
       "vandrel: option '--write-lists' given twice"},
      {{"--write-lists", "--write-lists", "--force"}, Action::kUsageError, false,
       "vandrel: option '--write-lists' given twice"},
      {{"--uninstall", "--uninstall"}, Action::kUsageError, false, "vandrel: option '--uninstall' given twice"},
      // An argument that is no option is named before any of this.
      {{"x"}, Action::kUsageError, false, "vandrel: unexpected argument 'x'"},
      {{"--check", "x"}, Action::kUsageError, false, "vandrel: unexpected argument 'x'"},
      {{"y", "--write-lists"}, Action::kUsageError, false, "vandrel: unexpected argument 'y'"},
      {{"--check", "--write-lists", "-z"}, Action::kUsageError, false, "vandrel: unknown option '-z'"},
      // Exact names only.
      {{"--CHECK"}, Action::kUsageError, false, "vandrel: unknown option '--CHECK'"},
      {{"--check=all"}, Action::kUsageError, false, "vandrel: unknown option '--check=all'"},
      {{"--write-lists", "--Force"}, Action::kUsageError, false, "vandrel: unknown option '--Force'"},
  };
  for (const auto& c : cases) {
    const Invocation invocation = ParseArguments(c.arguments);
    EXPECT_EQ(invocation.action, c.action) << Shown(c.arguments);
    EXPECT_EQ(invocation.Has(Modifier::kForce), c.force) << Shown(c.arguments);
    // An accepted command line must leave no reason behind, and it has no error text to compare,
    // so the rest of the loop is for usage errors.
    if (c.action != Action::kUsageError) {
      EXPECT_EQ(invocation.reason, "") << Shown(c.arguments);
      continue;
    }
    const std::vector<std::string> lines = UsageErrorLines(invocation);
    // ASSERT ends the test here if the count is wrong, since the next line indexes into the
    // vector.
    ASSERT_EQ(lines.size(), 2u) << Shown(c.arguments);
    EXPECT_EQ(lines[0], c.error) << Shown(c.arguments);
  }
}

// The parser follows whatever rows it is given: here a modifier that goes
// with two actions, one of each kind that stands alone.
TEST(ParseArgumentsTest, FollowsTheRowsOfAnyTable) {
  // A table made for this test and passed as the second argument of ParseArguments. Rows 0, 1 and
  // 3 set no modifier and so stand for actions; row 2 is the modifier. An option missing here is
  // unknown even if the program has it, as the --write-lists case shows.
  std::vector<OptionRow> options(4);
  options[0].names = {"-h"};
  options[0].action = Action::kHelp;
  // What follows such an option is dropped, so "-h -m" gives help with no modifier. In the order
  // "-m -h" the modifier comes first, and its missing action is the complaint.
  options[0].company = Company::kFirstDecides;
  options[1].names = {"--check"};
  options[1].action = Action::kCheck;
  options[1].company = Company::kAloneAfterModifiers;
  // Both names count as one option: "-m --more" after --install is the modifier given twice, and
  // the message then names the action, --install.
  options[2].names = {"-m", "--more"};
  options[2].modifier = Modifier::kForce;
  // The order of this list is the order in the message: "goes only with '--check' or '--install'".
  options[2].goes_with = {Action::kCheck, Action::kInstall};
  options[3].names = {"--install"};
  options[3].action = Action::kInstall;
  // This row comes after --check, yet "--check -m --install" is refused in the name of --install.
  // An option marked kAlone is thus blamed before one marked kAloneAfterModifiers, whatever their
  // places in the table.
  options[3].company = Company::kAlone;
  static const struct {
    std::vector<std::string_view> arguments;
    Action action;
    bool modified;
    const char* error;  // the usage error's first line
  } cases[] = {
      {{"--check"}, Action::kCheck, false, ""},
      {{"--check", "-m"}, Action::kCheck, true, ""},
      {{"--more", "--install"}, Action::kInstall, true, ""},
      {{"-h", "-m"}, Action::kHelp, false, ""},
      {{"-m"}, Action::kUsageError, false, "vandrel: option '-m' goes only with '--check' or '--install'"},
      {{"-m", "-h"}, Action::kUsageError, false, "vandrel: option '-m' goes only with '--check' or '--install'"},
      {{"--install", "-m", "--more"}, Action::kUsageError, false, "vandrel: option '--install' given twice"},
      {{"--check", "-m", "--install"}, Action::kUsageError, false,
       "vandrel: option '--install' cannot be used with '--check'"},
      {{"--write-lists"}, Action::kUsageError, false, "vandrel: unknown option '--write-lists'"},
  };
  for (const auto& c : cases) {
    const Invocation invocation = ParseArguments(c.arguments, options);
    EXPECT_EQ(invocation.action, c.action) << Shown(c.arguments);
    EXPECT_EQ(invocation.Has(Modifier::kForce), c.modified) << Shown(c.arguments);
    if (c.action == Action::kUsageError) {
      EXPECT_EQ(UsageErrorLines(invocation)[0], c.error) << Shown(c.arguments);
    }
  }
}

// The expectation depends on the system. Where SystemHelpSwitch gives an empty view, "/?" is
// refused like any other stray word; elsewhere the switch acts as --help does, deciding when it
// comes first, and similar spellings such as "/h" stay errors.
TEST(ParseArgumentsTest, SystemHelpSwitchAsksForHelpWhereThereIsOne) {
  const std::string_view system_switch = SystemHelpSwitch();
  if (system_switch.empty()) {
    EXPECT_EQ(ParseArguments({"/?"}).action, Action::kUsageError);
  } else {
    EXPECT_EQ(ParseArguments({system_switch}).action, Action::kHelp);
    EXPECT_EQ(ParseArguments({system_switch, "--version"}).action, Action::kHelp);
    EXPECT_EQ(ParseArguments({"/h"}).action, Action::kUsageError);
  }
}

// Every row is reachable by each of its names, and no name is taken twice.
TEST(OptionsTest, EveryNameAsksForItsRowsAction) {
  // Lives across all rows, so a name shared by two rows fails just like one repeated within a row:
  // insert gives false in second when the name is already there.
  std::set<std::string_view> seen;
  for (const OptionRow& row : Options()) {
    EXPECT_FALSE(row.names.empty());
    EXPECT_FALSE(row.help.empty());
    for (std::string_view name : row.names) {
      EXPECT_TRUE(seen.insert(name).second) << name;
      // A modifier asks for nothing by itself, so it is tried beside each action it goes with, and
      // alone only to see it refused.
      if (row.modifier) {
        // Given with each action it goes with, in either order.
        EXPECT_FALSE(row.goes_with.empty()) << name;
        for (Action action : row.goes_with) {
          // An action that has an option, and that takes what follows it.
          const OptionRow* action_row = ActionRow(action);
          // Must be an ASSERT, because the pointer is dereferenced right after it.
          ASSERT_NE(action_row, nullptr) << name;
          // An action of this kind drops a modifier that follows it and is refused when the
          // modifier comes first, so neither order below could succeed.
          EXPECT_NE(action_row->company, Company::kFirstDecides) << name;
          const std::string_view action_name = action_row->names.front();
          for (const Invocation& invocation : {ParseArguments({action_name, name}), ParseArguments({name, action_name})}) {
            EXPECT_EQ(invocation.action, action) << name << " with " << action_name;
            EXPECT_TRUE(invocation.Has(*row.modifier)) << name << " with " << action_name;
          }
        }
        EXPECT_EQ(ParseArguments({name}).action, Action::kUsageError) << name;
        continue;
      }
      const Invocation invocation = ParseArguments({name});
      EXPECT_EQ(invocation.action, row.action) << name;
      // An action's option given alone must not switch on a modifier as a side effect.
      EXPECT_TRUE(invocation.modifiers.empty()) << name;
    }
  }
}

TEST(UsageErrorLinesTest, NamesTheArgumentAndPointsToHelp) {
  static const struct {
    const char* argument;
    const char* first_line;
  } cases[] = {
      {"-V", "vandrel: unknown option '-V'"},
      {"--hlep", "vandrel: unknown option '--hlep'"},
      {"x.pas", "vandrel: unexpected argument 'x.pas'"},
      {"", "vandrel: unexpected argument ''"},
  };
  for (const auto& c : cases) {
    // Built by hand, without the parser, and with the last two fields empty, so that the text
    // depends on the argument alone. A leading "-" makes it an unknown option; other words, the
    // empty one included, are unexpected arguments.
    const std::vector<std::string> lines = UsageErrorLines({Action::kUsageError, c.argument, {}, {}});
    ASSERT_EQ(lines.size(), 2u) << c.argument;
    EXPECT_EQ(lines[0], c.first_line);
    EXPECT_EQ(lines[1], "Try 'vandrel --help' for more information.");
  }
  // "/x" is a switch where switches begin so, else a path.
  const bool slash_switches = !SystemHelpSwitch().empty();
  EXPECT_EQ(UsageErrorLines(ParseArguments({"--check", "--write-lists"}))[0],
            "vandrel: option '--check' cannot be used with '--write-lists'");
  // Installing and uninstalling stand alone, like the reports.
  static const struct {
    // The first pair is also tried in the opposite order by an earlier table, with the same
    // message: the order of typing does not decide which of the two is blamed.
    std::vector<std::string_view> arguments;
    const char* first_line;
  } alone[] = {
      {{"--install", "--uninstall"}, "vandrel: option '--install' cannot be used with '--uninstall'"},
      {{"--force", "--install"}, "vandrel: option '--install' cannot be used with '--force'"},
      {{"--uninstall", "--check"}, "vandrel: option '--uninstall' cannot be used with '--check'"},
      {{"--install", "--install"}, "vandrel: option '--install' given twice"},
  };
  for (const auto& c : alone) {
    const Invocation invocation = ParseArguments(c.arguments);
    EXPECT_EQ(invocation.action, Action::kUsageError) << Shown(c.arguments);
    EXPECT_EQ(UsageErrorLines(invocation)[0], c.first_line) << Shown(c.arguments);
  }
  // Help comes first and decides, so the --install after it is neither carried out nor reported as
  // a clash.
  EXPECT_EQ(ParseArguments({"--help", "--install"}).action, Action::kHelp);
  EXPECT_EQ(UsageErrorLines({Action::kUsageError, "/x", {}, {}})[0],
            slash_switches ? "vandrel: unknown option '/x'" : "vandrel: unexpected argument '/x'");
}

// Everything the usage text must tell: the options, the files read and
// written, the exit statuses and the manual, in lines that fit a console.
TEST(UsageLinesTest, NamesOptionsFilesStatusesAndManual) {
  const std::vector<std::string> lines = UsageLines();
  std::string text;
  for (const std::string& line : lines) {
    // The size is in bytes; it equals the width on screen only because the next two checks rule
    // out tabs and bytes beyond ASCII.
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;
    // The unsigned type matters: where plain char is signed, a byte above 127 would be negative
    // and pass the comparison.
    for (unsigned char c : line) EXPECT_LT(c, 128u) << line;
    // Lines are joined with a line end between them, so a phrase looked for below is found only if
    // it stands whole within one line.
    text += line + "\n";
  }
  std::vector<std::string> must_say = {"needfiles.txt",  "renfiles.txt", "portedlib",   "vandrelinfo.txt",
                                       "kol.pas",        "library's folder", "usage error", "Exit status: 0",
                                       "1 after a failed build", "2 after a usage error", "217 after",
                                       "README.md"};
  // Adds each name from the option table, so an option left out of the usage text fails the test.
  // The strings are made in place because a string_view does not convert to std::string
  // implicitly.
  for (const OptionRow& row : Options())
    for (std::string_view name : row.names) must_say.emplace_back(name);
  for (const std::string& phrase : must_say) EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
  EXPECT_EQ(lines.front(), "Usage: vandrel [OPTION]");
  // One line per option, its description in one column with the others.
  std::set<std::size_t> columns;
  for (const OptionRow& row : Options()) {
    std::size_t found = 0;
    for (const std::string& line : lines) {
      const std::size_t at = line.find(std::string(row.help));
      if (at == std::string::npos) continue;
      ++found;
      // A search with rfind limited to position 0 matches only at the start, so the line must
      // begin with two blanks and the row's first name.
      EXPECT_EQ(line.rfind("  " + std::string(row.names.front()), 0), 0u) << line;
      // The description begins after the names and two blanks or more.
      columns.insert(line.find_first_not_of(' ', line.find("  ", 2)));
      // A modifier's line says what it goes with.
      for (Action action : row.goes_with) {
        // Looked up to learn the name under which the usage text should mention the action.
        const OptionRow* action_row = ActionRow(action);
        ASSERT_NE(action_row, nullptr) << line;
        EXPECT_NE(line.find("with " + std::string(action_row->names.front())), std::string::npos) << line;
      }
    }
    // Zero means the description is missing or broken across lines; more than one means it is
    // repeated.
    EXPECT_EQ(found, 1u) << row.help;
  }
  // The set holds the column where each description starts, and a single entry means they line up.
  // The search for two blanks begins at 2, past the indentation: in "  -h, --help  Text" it stops
  // at 12, and the description starts at 14.
  EXPECT_EQ(columns.size(), 1u);
}

TEST(VersionLinesTest, NameAndVersionCopyrightAndLicence) {
  const std::vector<std::string> lines = VersionLines();
  ASSERT_EQ(lines.size(), 3u);
  // An ASSERT, since substr(8) below throws if the line is shorter than the 8 characters of
  // "vandrel ".
  ASSERT_EQ(lines[0].rfind("vandrel ", 0), 0u) << lines[0];
  const std::string version = lines[0].substr(8);
  // Needed beside the next check, which an empty string would pass. With both, "1.2" is accepted,
  // while "" and "1.2-beta" fail.
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
  EXPECT_EQ(lines[1].rfind("Copyright (c) ", 0), 0u) << lines[1];  // the e2e test holds it to LICENSE
  EXPECT_EQ(lines[2].rfind("License MIT", 0), 0u) << lines[2];
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace vandrel
