#include "platform/process.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace vandrel {
namespace {

// cmd.exe is in the system folder on Windows and under Wine alike.
TEST(WindowsRunProgramTest, ReturnsTheExitStatus) {
  EXPECT_EQ(RunProgram("cmd.exe", "/c exit 0"), 0);
  EXPECT_EQ(RunProgram("cmd.exe", "/c exit 3"), 3);
  // A name that holds a quote is the whole command line here.
  EXPECT_EQ(RunProgram("\"cmd.exe\" /c exit 5", ""), 5);
}

TEST(WindowsRunProgramTest, AMissingProgramIsEOSError) {
  static const struct {
    const char* program;
    const char* arguments;
    const char* message;
  } cases[] = {
      {"nope.exe", "", "Failed to execute \"nope.exe\" : 2"},
      {"nope.exe", "a b", "Failed to execute \"nope.exe\" a b : 2"},
      // Quoted as a whole, the name with its blank is looked up as it stands.
      {"cmd.exe /c exit 0", "", "Failed to execute \"cmd.exe /c exit 0\" : 2"},
  };
  for (const auto& c : cases) {
    try {
      int status = RunProgram(c.program, c.arguments);
      ADD_FAILURE() << c.program << " ran with status " << status;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EOSError") << c.program;
      EXPECT_EQ(failure.message(), c.message) << c.program;
    }
  }
}

}  // namespace
}  // namespace vandrel
