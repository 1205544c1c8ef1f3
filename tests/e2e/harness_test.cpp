// The harness's own process runner: what the end-to-end tests rely on when
// they compare output bytes and statuses, and the time-out that keeps a
// hanging program from hanging the suite.
#include <chrono>
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace vandrel::e2e {
namespace {

ProcessResult Shell(const std::string& script, Input input = Input::kNull, const std::string& bytes = "") {
  ProcessOptions options;
  options.argv = {"sh", "-c", script};
  options.cwd = "/";
  options.input = input;
  options.stdin_bytes = bytes;
  options.timeout = std::chrono::seconds(20);
  return RunProcess(options);
}

TEST(RunProcessTest, PassesInputAndOutputBytesAndTheStatus) {
  // More than a pipe holds, with CR, LF, 0 and bytes from 128 up.
  std::string input;
  for (int i = 0; i < 200000; ++i) input += static_cast<char>(i % 256);
  ProcessResult result = Shell("cat; echo err >&2; exit 3", Input::kBytes, input);
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.out == input) << "output of " << result.out.size() << " bytes differs";
  EXPECT_EQ(result.err, "err\n");
}

TEST(RunProcessTest, NullInputIsAtItsEndAtOnce) {
  ProcessResult result = Shell("wc -c");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "0\n");
}

TEST(RunProcessTest, AProgramThatExitsWithoutReadingItsInputIsFine) {
  ProcessResult result = Shell("exit 0", Input::kBytes, std::string(1 << 20, 'x'));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_FALSE(result.timed_out);
}

TEST(RunProcessTest, TimeOutKillsTheWholeGroup) {
  ProcessOptions options;
  // The child keeps the output pipe open as well: both must go.
  options.argv = {"sh", "-c", "sleep 30 & sleep 30"};
  options.cwd = "/";
  options.input = Input::kNull;
  options.timeout = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  ProcessResult result = RunProcess(options);
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.exit_status, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RunProcessTest, EnvironmentChangesReachTheProgram) {
  ProcessOptions options;
  options.argv = {"sh", "-c", "echo \"$VANDREL_E2E_SET-${HOME-unset}\""};
  options.cwd = "/";
  options.input = Input::kNull;
  options.env = {{"VANDREL_E2E_SET", "yes"}, {"HOME", std::nullopt}};
  EXPECT_EQ(RunProcess(options).out, "yes-unset\n");
}

// Typed input reaches the program one line a read, each Enter (CR) as LF,
// and the input does not end after it.
TEST(RunProcessTest, TerminalInputIsTypedLineByLine) {
  ProcessResult result =
      Shell("test -t 0 || exit 9; head -n 1; read second; echo \"[$second]\"", Input::kTerminal, "first\rsecond\r");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "first\n[second]\n");
}

TEST(RunProcessTest, IgnoredSignalsReachTheProgramIgnored) {
  ProcessOptions options;
  // Not through a shell, which may set its own dispositions.
  options.argv = {"sed", "-n", "s/^SigIgn:[[:space:]]*//p", "/proc/self/status"};
  options.cwd = "/";
  options.input = Input::kNull;
  options.ignored_signals = {SIGCHLD};
  ProcessResult result = RunProcess(options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const unsigned long long ignored = std::stoull(result.out, nullptr, 16);
  EXPECT_NE(ignored & (1ull << (SIGCHLD - 1)), 0u) << result.out;
}

// The standard outputs that the fault tests give the tool: each makes the
// first write fail in its own way.
TEST(RunProcessTest, OutputCanBeFullClosedOrWithoutReader) {
  struct Case {
    const char* label;
    Output output;
    std::string out;
    std::string err;
    int status;
    int signal;
  };
  for (const Case& c : {Case{"pipe", Output::kPipe, "x", "", 0, 0},
                        Case{"full", Output::kFull, "", "failed\n", 0, 0},
                        Case{"closed", Output::kClosed, "", "failed\n", 0, 0},
                        // The default action of SIGPIPE ends the writer.
                        Case{"no reader", Output::kNoReader, "", "", -1, SIGPIPE}}) {
    SCOPED_TRACE(c.label);
    ProcessOptions options;
    options.argv = {"sh", "-c", "printf x 2>/dev/null || echo failed >&2"};
    options.cwd = "/";
    options.input = Input::kNull;
    options.output = c.output;
    options.timeout = std::chrono::seconds(20);
    ProcessResult result = RunProcess(options);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.signal, c.signal);
  }
}

}  // namespace
}  // namespace vandrel::e2e
