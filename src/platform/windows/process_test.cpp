#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/failure.h"

namespace vandrel {
namespace {

// cmd.exe is in the system folder on Windows and under Wine alike.
TEST(WindowsRunProgramTest, ReturnsTheExitStatus) {
  EXPECT_EQ(RunProgram("cmd.exe", "/c exit 0"), 0);
  EXPECT_EQ(RunProgram("cmd.exe", "/c exit 3"), 3);
  // A name that holds a quote is the whole command line here.
  EXPECT_EQ(RunProgram("\"cmd.exe\" /c exit 5", ""), 5);
}

// A program that is not found carries the hint it was given.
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
  const std::vector<std::string> hint = {"not found: get it", "from here"};
  for (const auto& c : cases) {
    try {
      int status = RunProgram(c.program, c.arguments, hint);
      ADD_FAILURE() << c.program << " ran with status " << status;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EOSError") << c.program;
      EXPECT_EQ(failure.message(), c.message) << c.program;
      EXPECT_EQ(failure.hint(), hint) << c.program;
    }
  }
}

// A program that is not found gives way to the first stand-in that is,
// its own text before the arguments; an empty one is passed over. When none
// is found the failure is the program's.
TEST(WindowsRunProgramTest, StandInsAreTriedInTurnWhenTheProgramIsNotFound) {
  EXPECT_EQ(RunProgram("nope.exe", "7", {}, {"", "gone.exe /c exit", "cmd.exe /c exit"}), 7);
  EXPECT_EQ(RunProgram("cmd.exe", "/c exit 3", {}, {"cmd.exe /c exit 9"}), 3);
  const std::vector<std::string> hint = {"not found"};
  try {
    int status = RunProgram("nope.exe", "a", hint, {"gone.exe", "also-gone.exe /x"});
    ADD_FAILURE() << "ran with status " << status;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), "Failed to execute \"nope.exe\" a : 2");
    EXPECT_EQ(failure.hint(), hint);
  }
}

// One that is found but is no program carries none.
TEST(WindowsRunProgramTest, AProgramThatIsThereButCannotRunHasNoHint) {
  const char kName[] = "vandrel-process-test-not-a-program.exe";
  {
    std::ofstream file(kName, std::ios::binary);
    file << "no program\r\n";
  }
  try {
    int status = RunProgram(kName, "", {"not found"});
    ADD_FAILURE() << "ran with status " << status;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), "EOSError");
    EXPECT_EQ(failure.message().rfind(std::string("Failed to execute \"") + kName + "\" : ", 0), 0u)
        << failure.message();
    EXPECT_NE(failure.message(), std::string("Failed to execute \"") + kName + "\" : 2");
    EXPECT_TRUE(failure.hint().empty());
  }
  std::remove(kName);
}

}  // namespace
}  // namespace vandrel
