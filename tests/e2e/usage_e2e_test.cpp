// End-to-end tests of the command line: --help and --version are answered
// with their text and status 0, any other argument is a usage error on
// standard error with status 2, and in no case is anything in the folder
// read, written or started.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/expected_texts.h"
#include "e2e/harness.h"

namespace vandrel::e2e {
namespace {

class UsageTest : public E2eTest {
 protected:
  // A library that a run would rewrite, with the output and the notes of an
  // earlier run that a run would replace.
  void LayLibraryWithEarlierRun() {
    WriteFile("needfiles.txt", "kol.pas\r\n");
    WriteFile("renfiles.txt", "");
    WriteFile("kol.pas", "unit kol;\r\n");
    WriteFile("portedlib/kol.pas", "from an earlier run\r\n");
    WriteFile("vandrelinfo.txt", "from an earlier run\r\n");
  }
};

// The copyright line of the licence, which --version repeats.
std::string LicenseCopyrightLine() {
  std::ifstream license(std::filesystem::path(VANDREL_EXAMPLE_DIR) / ".." / "LICENSE");
  std::string line;
  while (std::getline(license, line))
    if (line.rfind("Copyright ", 0) == 0) return line;
  ADD_FAILURE() << "no copyright line in LICENSE";
  return "";
}

// Every line of `out` ends in the target's own line end, and no CR or LF
// stands anywhere else.
::testing::AssertionResult AllLinesEndNatively(const std::string& out) {
  const bool crlf = CurrentTarget().windows;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool cr_ok = crlf && i + 1 < out.size() && out[i + 1] == '\n';
    const bool lf_ok = crlf ? i > 0 && out[i - 1] == '\r' : true;
    if ((out[i] == '\r' && !cr_ok) || (out[i] == '\n' && !lf_ok))
      return ::testing::AssertionFailure() << "a line end of another system at byte " << i << " of\n" << Printable(out);
  }
  if (!out.empty() && out.back() != '\n') return ::testing::AssertionFailure() << "no line end at the end";
  return ::testing::AssertionSuccess();
}

enum class Answer { kUsage, kVersion, kUnknownOption, kUnexpectedArgument };

struct UsageCase {
  std::vector<std::string> args;
  Answer native;
  Answer windows;
  std::string named;  // the argument a usage error names
};

TEST_F(UsageTest, AnswersOrRefusesWithoutTouchingTheFolder) {
  const std::vector<UsageCase> cases = {
      {{"--help"}, Answer::kUsage, Answer::kUsage, ""},
      {{"-h"}, Answer::kUsage, Answer::kUsage, ""},
      {{"--version"}, Answer::kVersion, Answer::kVersion, ""},
      {{"--version", "--help"}, Answer::kVersion, Answer::kVersion, ""},
      {{"/?"}, Answer::kUnexpectedArgument, Answer::kUsage, "/?"},
      // Arguments that used to start a run in the current folder.
      {{"-V"}, Answer::kUnknownOption, Answer::kUnknownOption, "-V"},
      {{"--hlep"}, Answer::kUnknownOption, Answer::kUnknownOption, "--hlep"},
      {{"--HELP"}, Answer::kUnknownOption, Answer::kUnknownOption, "--HELP"},
      {{"--help", "-v"}, Answer::kUnknownOption, Answer::kUnknownOption, "-v"},
      {{"/h"}, Answer::kUnexpectedArgument, Answer::kUnknownOption, "/h"},
      {{"help"}, Answer::kUnexpectedArgument, Answer::kUnexpectedArgument, "help"},
      {{"needfiles.txt", "--version"}, Answer::kUnexpectedArgument, Answer::kUnexpectedArgument, "needfiles.txt"},
  };
  const std::string copyright = LicenseCopyrightLine();
  LayLibraryWithEarlierRun();
  const FolderSnapshot before = Snapshot();
  for (const UsageCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("vandrel" + shown);
    const Answer expected = CurrentTarget().windows ? c.windows : c.native;
    RunOptions options;
    options.args = c.args;
    options.stdin_bytes = "Y\r\n\r\n";
    ProcessResult result = Run(options);
    switch (expected) {
      case Answer::kUsage:
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(AllLinesEndNatively(result.out));
        EXPECT_EQ(result.out.rfind(NativeLine("Usage: vandrel [OPTION]"), 0), 0u) << Printable(result.out);
        for (const char* name : {"needfiles.txt", "renfiles.txt", "portedlib", "vandrelinfo.txt", "217"})
          EXPECT_NE(result.out.find(name), std::string::npos) << name;
        EXPECT_TRUE(ErrIs(result.err, ""));
        break;
      case Answer::kVersion:
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(AllLinesEndNatively(result.out));
        ASSERT_EQ(Printable(result.out.substr(0, result.out.find("License"))),
                  Printable(NativeLine(std::string("vandrel ") + VANDREL_E2E_VERSION) + NativeLine(copyright)));
        EXPECT_TRUE(ErrIs(result.err, ""));
        break;
      case Answer::kUnknownOption:
      case Answer::kUnexpectedArgument: {
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(Printable(result.out), "");
        const std::string what = expected == Answer::kUnknownOption ? "unknown option" : "unexpected argument";
        EXPECT_TRUE(ErrIs(result.err, NativeLine("vandrel: " + what + " '" + c.named + "'") +
                                          NativeLine("Try 'vandrel --help' for more information.")));
        break;
      }
    }
    EXPECT_EQ(result.out.find(kBanner), std::string::npos);
    EXPECT_TRUE(SameFiles(before, Snapshot()));
  }
}

// With standard input closed the answers are the same: they read no input.
TEST_F(UsageTest, NeedsNoInput) {
  for (const char* arg : {"--version", "-x"}) {
    SCOPED_TRACE(arg);
    RunOptions options;
    options.args = {arg};
    options.input = Input::kClosed;
    ProcessResult result = Run(options);
    const bool version = std::string(arg) == "--version";
    EXPECT_EQ(result.exit_status, version ? 0 : 2);
    EXPECT_EQ(result.out.rfind(NativeLine(std::string("vandrel ") + VANDREL_E2E_VERSION), 0),
              version ? 0u : std::string::npos)
        << Printable(result.out);
    EXPECT_TRUE(SameFiles({}, Snapshot()));
  }
}

}  // namespace
}  // namespace vandrel::e2e
