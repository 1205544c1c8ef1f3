#include "base/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"

namespace vandrel {
namespace {

TEST(FormCommandLineTest, QuotesTheProgramUnlessItHoldsAQuote) {
  static const struct {
    const char* program;
    const char* arguments;
    const char* expected;
  } cases[] = {
      {"fpc.exe", "-Mdelphi -Rintel -OG2p3 -Xs -XX -CX -Sg portedlib\\kol.pas",
       "\"fpc.exe\" -Mdelphi -Rintel -OG2p3 -Xs -XX -CX -Sg portedlib\\kol.pas"},
      {"notepad.exe", "vandrelinfo.txt", "\"notepad.exe\" vandrelinfo.txt"},
      // No trailing blank when there is nothing to pass.
      {"fpc.exe", "", "\"fpc.exe\""},
      {"", "", "\"\""},
      // A name that holds a quote is the caller's own quoting: kept as it is.
      {"\"C:\\Program Files\\fpc.exe\"", "-h", "\"C:\\Program Files\\fpc.exe\" -h"},
      {"a\"b", "", "a\"b"},
      {"my tool.exe", "x", "\"my tool.exe\" x"},
      // Arguments pass as they stand, blanks at their ends included.
      {"p", " a ", "\"p\"  a "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormCommandLine(c.program, c.arguments), c.expected) << c.program << " | " << c.arguments;
}

TEST(SplitCommandLineTest, QuotesGroupAndBlanksSeparate) {
  static const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"\"fpc.exe\" -Mdelphi -Rintel -OG2p3 -Xs -XX -CX -Sg portedlib\\kol.pas",
       {"fpc.exe", "-Mdelphi", "-Rintel", "-OG2p3", "-Xs", "-XX", "-CX", "-Sg", "portedlib\\kol.pas"}},
      {"\"notepad.exe\" vandrelinfo.txt", {"notepad.exe", "vandrelinfo.txt"}},
      {"", {}},
      {" \t ", {}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"  a   b  ", {"a", "b"}},
      {"a\tb", {"a", "b"}},
      {"\"my tool.exe\" \"two words\" x", {"my tool.exe", "two words", "x"}},
      // A quote inside a word groups from there; the quotes themselves go.
      {"a\"b c\"d e", {"ab cd", "e"}},
      // An open quote runs to the end.
      {"x \"open to the end", {"x", "open to the end"}},
      // Backslashes are ordinary, also before a quote.
      {"\"C:\\dir\\\" next", {"C:\\dir\\", "next"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

TEST(SplitCommandLineTest, GivesBackWhatWasFormed) {
  EXPECT_EQ(SplitCommandLine(FormCommandLine("my tool.exe", "a b")),
            (std::vector<std::string>{"my tool.exe", "a", "b"}));
}

TEST(FailToExecuteTest, NamesTheCommandLineAndTheCode) {
  try {
    FailToExecute("\"nope.exe\"", 2);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EOSError");
    EXPECT_EQ(failure.message(), "Failed to execute \"nope.exe\" : 2");
  }
}

}  // namespace
}  // namespace vandrel
