#include "platform/process.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/os_file.h"
#include "platform/posix/program_lookup.h"
#include "support/temp_folder.h"

namespace vandrel {
namespace {

// Sets an environment variable for the life of the object, then puts the old
// value (or its absence) back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ProgramLookupTest : public testing::TempFolderTest {
 protected:
  void Executable(const std::string& name, const std::string& script = "#!/bin/sh\nexit 0\n") {
    WriteFile(name, script);
    chmod((folder() / name).c_str(), 0755);
  }
  void Plain(const std::string& name) {
    WriteFile(name, "text\n");
    chmod((folder() / name).c_str(), 0644);
  }
};

TEST_F(ProgramLookupTest, SearchesPathAsNamedThenWithoutExe) {
  Executable("bin1/tool");
  Executable("bin2/tool");
  Executable("bin2/fpc");
  Executable("bin2/both.exe");
  Executable("bin2/both");
  Plain("bin1/plain.exe");
  std::filesystem::create_directories(folder() / "bin1/folder");
  Executable("here");

  static const struct {
    const char* name;
    const char* path;
    const char* file;  // expected file, or nullptr
    int error;
  } cases[] = {
      {"tool", "bin1:bin2", "bin1/tool", 0},
      {"tool", "bin2:bin1", "bin2/tool", 0},
      {"fpc.exe", "bin1:bin2", "bin2/fpc", 0},
      {"fpc.EXE", "bin1:bin2", "bin2/fpc", 0},
      {"both.exe", "bin2", "bin2/both.exe", 0},
      {"fpc", "bin1", nullptr, ENOENT},
      {"nope.exe", "bin1:bin2", nullptr, ENOENT},
      // Found but not runnable: reported as such, not as missing.
      {"plain.exe", "bin1", nullptr, EACCES},
      {"folder", "bin1", nullptr, EACCES},
      // A name with a "/" is a path, not searched.
      {"bin1/tool", "bin2", "bin1/tool", 0},
      {"bin2/fpc.exe", "", "bin2/fpc", 0},
      // The current folder only when PATH says so, by an empty entry.
      {"here", "bin1", nullptr, ENOENT},
      {"here", "bin1::bin2", "./here", 0},
      {"", "bin1", nullptr, ENOENT},
  };
  for (const auto& c : cases) {
    posix::ResolvedProgram found = posix::FindProgram(c.name, c.path);
    EXPECT_EQ(found.file, c.file != nullptr ? c.file : "") << c.name << " on " << c.path;
    EXPECT_EQ(found.error, c.error) << c.name << " on " << c.path;
    EXPECT_TRUE(found.leading_arguments.empty()) << c.name;
  }
}

// A program that is not found gives way to the first stand-in that is, with
// the stand-in's own options before the arguments; an empty stand-in is
// passed over, and when none is found the error is the program's.
TEST_F(ProgramLookupTest, StandInsAreTriedInTurnWhenTheProgramIsNotFound) {
  Executable("first/show.exe");
  Executable("ed/myview");
  Executable("ed/myedit");
  Plain("plain/myview");

  static const struct {
    const char* name;
    const char* path;
    std::vector<std::string> stand_ins;
    const char* file;
    std::vector<std::string> leading;
    int error;
  } cases[] = {
      {"show.exe", "first:ed", {"myview"}, "first/show.exe", {}, 0},
      {"show.exe", "ed", {"myview -x \"a b\"", "myedit"}, "ed/myview", {"-x", "a b"}, 0},
      {"show.exe", "ed", {"", "missing -x", "myedit --wait"}, "ed/myedit", {"--wait"}, 0},
      {"show.exe", "plain:ed", {"myview"}, "ed/myview", {}, 0},
      {"myview", "plain", {"show"}, nullptr, {}, EACCES},
      {"show.exe", "nowhere", {"myview", "myedit"}, nullptr, {}, ENOENT},
      {"show.exe", "ed", {}, nullptr, {}, ENOENT},
  };
  for (const auto& c : cases) {
    posix::ResolvedProgram found = posix::ResolveProgram(c.name, {c.path}, c.stand_ins);
    EXPECT_EQ(found.file, c.file != nullptr ? c.file : "") << c.name << " on " << c.path;
    EXPECT_EQ(found.leading_arguments, c.leading) << c.name << " on " << c.path;
    EXPECT_EQ(found.error, c.error) << c.name << " on " << c.path;
  }
}

class RunProgramTest : public ProgramLookupTest {
 protected:
  void SetUp() override {
    ProgramLookupTest::SetUp();
    path_.emplace("PATH", (folder() / "bin").c_str());
  }
  void TearDown() override {
    path_.reset();
    ProgramLookupTest::TearDown();
  }

 private:
  std::optional<ScopedEnv> path_;
};

// Arguments that name files are found as the tool's own paths are; options
// go out as written, even when files of their names, in another letter case,
// lie in the folder.
TEST_F(RunProgramTest, OptionsGoOutAsWrittenAndFileArgumentsAreResolved) {
  Executable("bin/probe", "#!/bin/sh\n: > args.txt\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> args.txt; done\n");
  Plain("-mdelphi");
  Plain("-xx");
  Plain("a/b");
  Plain("PortedLib/KOL.PAS");
  Plain("VandrelInfo.txt");
  static const struct {
    const char* arguments;
    const char* passed;  // one argument a line
  } cases[] = {
      {"-Mdelphi -Rintel -OG2p3 -Xs -XX -CX -Sg portedlib\\kol.pas",
       "-Mdelphi\n-Rintel\n-OG2p3\n-Xs\n-XX\n-CX\n-Sg\nPortedLib/KOL.PAS\n"},
      {"vandrelinfo.txt", "VandrelInfo.txt\n"},
      // An option with a "\" is no path either; every other argument is.
      {"-Fu\\X A\\B -Sg  \"two words\" new\\file.pas", "-Fu\\X\na/b\n-Sg\ntwo words\nnew/file.pas\n"},
      {"-XX \"\"", "-XX\n\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunProgram("probe.exe", c.arguments), 0) << c.arguments;
    EXPECT_EQ(ReadFile("args.txt"), c.passed) << c.arguments;
  }
}

TEST_F(RunProgramTest, ReturnsTheExitStatus) {
  Executable("bin/status", "#!/bin/sh\nexit $1\n");
  EXPECT_EQ(RunProgram("status", "0"), 0);
  EXPECT_EQ(RunProgram("status", "3"), 3);
  EXPECT_EQ(RunProgram("status", "127"), 127);  // a status of its own, not a start failure
  EXPECT_EQ(RunProgram("status", "255"), 255);
}

TEST_F(RunProgramTest, SignalledChildGives128PlusTheSignal) {
  Executable("bin/killed", "#!/bin/sh\nkill -KILL $$\n");
  EXPECT_EQ(RunProgram("killed", ""), 128 + 9);
}

// The tool ignores SIGPIPE for its own output; the child starts with the
// default action, so a signal ends it.
TEST_F(RunProgramTest, ChildGetsTheDefaultActionOfSigpipe) {
  Executable("bin/piped", "#!/bin/sh\nkill -PIPE $$\nexit 0\n");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);
  const int status = RunProgram("piped", "");
  sigaction(SIGPIPE, &before, nullptr);
  EXPECT_EQ(status, 128 + SIGPIPE);
}

TEST_F(RunProgramTest, ChildRunsInTheCurrentFolderWithTheEnvironment) {
  Executable("bin/where", "#!/bin/sh\npwd > where.txt\nprintf '%s\\n' \"$VANDREL_PROBE\" >> where.txt\n");
  ScopedEnv probe("VANDREL_PROBE", "inherited value");
  EXPECT_EQ(RunProgram("where", ""), 0);
  EXPECT_EQ(ReadFile("where.txt"), std::filesystem::current_path().string() + "\ninherited value\n");
}

// The fds of this process, from /proc.
std::set<int> OpenFds() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) fds.insert(std::stoi(entry.path().filename()));
  return fds;
}

TEST_F(RunProgramTest, TheToolsFilesAreNotInherited) {
  const std::set<int> before = OpenFds();
  WriteFile("held.txt", "held");
  OsFileError error;
  OsFile held = OsFile::OpenToRead("held.txt", &error);
  ASSERT_TRUE(held.is_open());
  int fd = -1;
  for (int candidate : OpenFds())
    if (!before.count(candidate)) fd = candidate;
  ASSERT_GE(fd, 0);
  Executable("bin/check", "#!/bin/sh\nif [ -e /proc/$$/fd/$1 ]; then exit 1; fi\nexit 0\n");
  EXPECT_EQ(RunProgram("check", std::to_string(fd)), 0) << "fd " << fd << " reached the child";
}

// The hint goes with a program that is not found, not with one that is
// there but cannot be run.
TEST_F(RunProgramTest, StartFailuresAreEOSErrorWithErrno) {
  Plain("bin/plain");
  // Executable, but no format the system can run: exec itself fails in the
  // child, after the fork.
  Executable("bin/garbage", "no interpreter line\n");
  static const struct {
    const char* program;
    const char* arguments;
    const char* message;
    bool hinted;
  } cases[] = {
      {"nope.exe", "", "Failed to execute \"nope.exe\" : 2", true},
      {"nope.exe", "a b", "Failed to execute \"nope.exe\" a b : 2", true},
      {"plain", "", "Failed to execute \"plain\" : 13", false},
      {"garbage", "x", "Failed to execute \"garbage\" x : 8", false},
  };
  const std::vector<std::string> hint = {"not found: get it", "from here"};
  for (const auto& c : cases) {
    try {
      int status = RunProgram(c.program, c.arguments, hint);
      ADD_FAILURE() << c.program << " ran with status " << status;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "EOSError") << c.program;
      EXPECT_EQ(failure.message(), c.message) << c.program;
      EXPECT_EQ(failure.hint(), c.hinted ? hint : std::vector<std::string>()) << c.program;
    }
  }
}

}  // namespace
}  // namespace vandrel
