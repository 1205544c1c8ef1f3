// End-to-end harness: runs the built tool (natively, or the Windows build
// under a launcher such as Wine) as a separate process in a fresh folder,
// feeds its standard input, and captures its standard output bytes, its exit
// status and the files it leaves.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vandrel::e2e {

// The program under test. Taken from the command line of the test binary
// (--program=PATH, --launcher=NAME, --standin=PATH), else from the variables
// VANDREL_PROGRAM, VANDREL_LAUNCHER and VANDREL_STANDIN, else the native
// builds of this tree.
struct Target {
  std::string program;   // vandrel or vandrel.exe
  std::string launcher;  // empty: started directly; "wine": started as `wine PROGRAM`
  std::string standin;   // the stand-in program built for the same system
  bool windows = false;  // a Windows build: its paths use "\"
};

// Reads the arguments it knows out of argv (GoogleTest's own are left).
void ConfigureTarget(int& argc, char** argv);
const Target& CurrentTarget();

// The separator of the paths that the tool forms itself on the target.
char TargetSeparator();

// Relative path (with "/") -> file bytes. Folders appear as "path/" -> "".
using FolderSnapshot = std::map<std::string, std::string>;

// Every file and folder below `root`, leaving out the top-level names in `skip`.
FolderSnapshot SnapshotFolder(const std::filesystem::path& root, const std::set<std::string>& skip = {});

enum class Input {
  kBytes,     // a pipe that delivers the given bytes, then end of input
  kNull,      // /dev/null: end of input at once
  kClosed,    // no standard input at all
  kTerminal,  // a pseudo-terminal with the system's default settings, where
              // the given bytes are typed (a CR for Enter, which the terminal
              // hands on as LF); its input does not end while the program runs
};

enum class Output {
  kPipe,    // captured into ProcessResult::out
  kFull,    // /dev/full: every write fails for want of room
  kClosed,  // no standard output at all
  kNoReader,  // a pipe whose reading end is closed: writes fail with EPIPE
};

struct ProcessOptions {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it holds no "/"
  std::filesystem::path cwd;
  std::map<std::string, std::optional<std::string>> env;  // nullopt removes a variable
  Input input = Input::kBytes;
  std::string stdin_bytes;
  Output output = Output::kPipe;
  // Signals that the program starts with ignored, as some shells and
  // services start programs.
  std::vector<int> ignored_signals;
  std::chrono::milliseconds timeout{60000};
};

struct ProcessResult {
  int exit_status = -1;  // -1 when the process did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Starts the process in a group of its own and waits for it; past the
// time-out the whole group is killed and `timed_out` is set.
ProcessResult RunProcess(const ProcessOptions& options);

// One start of a stand-in, as it recorded it.
struct StandinCall {
  std::vector<std::string> args;            // argv, argv[0] included
  std::optional<std::string> command_line;  // the raw command line (Windows build only)
};

// Input that answers every question of a run and ends every wait: "N" to the
// deletion question, Enter to the rest.
inline constexpr char kDefaultInput[] = "N\r\nN\r\nN\r\nN\r\n\r\n\r\n";

struct RunOptions {
  Input input = Input::kBytes;
  std::string stdin_bytes = kDefaultInput;
  // Stand-ins to put first in the program search order; remove one to test a
  // missing program.
  std::set<std::string> standins = {"fpc.exe", "notepad.exe"};
  // Native runs only: false leaves the system folders off PATH, so that only
  // the stand-ins can be found.
  bool system_path = true;
  std::map<std::string, std::optional<std::string>> env;
  std::vector<std::string> args;  // command-line arguments for the tool
  std::chrono::milliseconds timeout{0};  // 0: the suite's default
  Output output = Output::kPipe;
  std::vector<int> ignored_signals;  // see ProcessOptions
  // A program (and its arguments) that starts the tool, given the tool's
  // path as its last argument; started through the launcher like the tool.
  std::vector<std::string> wrapper;
};

// A fresh run folder for each test: folder() is the tool's current folder.
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& folder() const { return run_folder_; }
  // Scratch space beside the run folder (for paths that lead out of it).
  const std::filesystem::path& outside() const { return root_; }

  // Names below the run folder use "/"; missing parent folders are made.
  void WriteFile(const std::string& name, const std::string& bytes);
  void MakeFolder(const std::string& name);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

  // The run folder, without the stand-ins the harness placed there.
  FolderSnapshot Snapshot() const;
  // The entries below `sub` (keys still relative to the run folder).
  FolderSnapshot SnapshotBelow(const std::string& sub) const;

  // Runs the tool in the run folder. A time-out fails the test.
  ProcessResult Run(const RunOptions& options = {});

  // The records that the stand-in named `name` ("fpc", "notepad") left.
  std::vector<StandinCall> StandinCalls(const std::string& name) const;

 private:
  void PlaceStandins(const std::set<std::string>& standins);

  std::filesystem::path root_;
  std::filesystem::path run_folder_;
  std::filesystem::path standin_folder_;
  std::set<std::string> placed_;  // stand-in copies in the run folder
};

// Compares two snapshots file by file and names every missing, extra or
// differing entry, with the bytes shown readably.
::testing::AssertionResult SameFiles(const FolderSnapshot& expected, const FolderSnapshot& actual);

// The full path of `name` on our PATH, or empty when it is not there.
std::string FindOnPath(const std::string& name);

// Readable form of bytes for failure messages: control bytes and bytes from
// 128 up as \xHH.
std::string Printable(const std::string& bytes);

}  // namespace vandrel::e2e
