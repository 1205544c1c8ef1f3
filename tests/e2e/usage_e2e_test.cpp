// End-to-end tests of --help and --version: each is answered with its text
// and status 0, and nothing in the folder is read, written or started.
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

enum class Answer { kUsage, kVersion, kRun };

struct UsageCase {
  std::vector<std::string> args;
  Answer native;
  Answer windows;
};

// Every line of `out` ends in CR LF, and no CR or LF stands alone.
::testing::AssertionResult AllLinesEndInCrLf(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool lone_cr = out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n');
    const bool lone_lf = out[i] == '\n' && (i == 0 || out[i - 1] != '\r');
    if (lone_cr || lone_lf)
      return ::testing::AssertionFailure() << "a line end other than CR LF at byte " << i << " of\n" << Printable(out);
  }
  if (!out.empty() && out.back() != '\n') return ::testing::AssertionFailure() << "no line end at the end";
  return ::testing::AssertionSuccess();
}

TEST_F(UsageTest, AnswersWithoutTouchingTheFolder) {
  const std::string version_line = Line(std::string("vandrel ") + VANDREL_E2E_VERSION);
  const std::vector<UsageCase> cases = {
      {{"--help"}, Answer::kUsage, Answer::kUsage},
      {{"-h"}, Answer::kUsage, Answer::kUsage},
      {{"--version"}, Answer::kVersion, Answer::kVersion},
      {{"needfiles.txt", "--version", "--help"}, Answer::kVersion, Answer::kVersion},
      {{"/?"}, Answer::kRun, Answer::kUsage},
  };
  LayLibraryWithEarlierRun();
  const FolderSnapshot before = Snapshot();
  for (const UsageCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("vandrel" + shown);
    const Answer expected = CurrentTarget().windows ? c.windows : c.native;
    if (expected == Answer::kRun) continue;  // ArgumentsAreIgnored runs these
    RunOptions options;
    options.args = c.args;
    options.stdin_bytes = "Y\r\n\r\n";
    ProcessResult result = Run(options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(AllLinesEndInCrLf(result.out));
    if (expected == Answer::kVersion) {
      EXPECT_EQ(Printable(result.out), Printable(version_line));
    } else {
      EXPECT_EQ(result.out.rfind("Usage: vandrel [--help | --version]\r\n", 0), 0u) << Printable(result.out);
      EXPECT_EQ(result.out.find(kBanner), std::string::npos);
      for (const char* name : {"needfiles.txt", "renfiles.txt", "portedlib", "vandrelinfo.txt", "217"})
        EXPECT_NE(result.out.find(name), std::string::npos) << name;
    }
    EXPECT_TRUE(SameFiles(before, Snapshot()));
  }
}

// With standard input closed the answer is the same: it reads no input.
TEST_F(UsageTest, NeedsNoInput) {
  RunOptions options;
  options.args = {"--version"};
  options.input = Input::kClosed;
  ProcessResult result = Run(options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(Printable(result.out), Printable(Line(std::string("vandrel ") + VANDREL_E2E_VERSION)));
  EXPECT_TRUE(SameFiles({}, Snapshot()));
}

}  // namespace
}  // namespace vandrel::e2e
