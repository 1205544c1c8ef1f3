#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>

// POSIX leaves this declaration to the program that uses it.
extern char** environ;

namespace vandrel::e2e {

namespace fs = std::filesystem;

namespace {

// Built on first use, so the order in which other static objects are set up does not matter.
Target& MutableTarget() {
  static Target target;
  return target;
}

// A variable that is unset and one that is empty look the same to the callers.
std::string FromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Ignores case, so "TOOL.EXE" counts too. The cast is needed because tolower is undefined for
// negative char values.
bool EndsWithExe(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

// The variable holds whole seconds: "90" gives 90000 ms. Run uses this value only when the test
// sets no timeout of its own.
std::chrono::milliseconds DefaultTimeout() {
  const std::string seconds = FromEnv("VANDREL_E2E_TIMEOUT");
  if (!seconds.empty()) return std::chrono::milliseconds(std::atol(seconds.c_str()) * 1000);
  // A Wine start can take seconds when the machine is busy.
  return std::chrono::milliseconds(CurrentTarget().launcher.empty() ? 30000 : 120000);
}

// argv[0] as execve wants it: a name without "/" is looked up on our PATH.
std::string ResolveProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::stringstream path(FromEnv("PATH"));
  std::string dir;
  while (std::getline(path, dir, ':')) {
    // An empty entry, as in "/bin::/usr/bin", means the current folder by POSIX rule.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Not found: the bare name goes back. execve does no search of its own, and FindOnPath takes the
  // missing "/" as its sign of failure.
  return name;
}

// Lays the changes over the harness's own environment. A nullopt removes the variable, while an
// empty string leaves it set but empty, which a program can tell apart.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : env) result.push_back(name + "=" + value);
  return result;
}

// One stream that has nothing to give or take must not hold up the others in RunProcess's loop.
void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

void CopyExecutable(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, fs::perm_options::replace);
}

}  // namespace

// An argument wins over the environment variable, and the build's default fills in only what is
// still empty. The arguments used here are taken out of argc and argv, so a later parser does not
// meet them.
void ConfigureTarget(int& argc, char** argv) {
  Target& target = MutableTarget();
  target.program = FromEnv("VANDREL_PROGRAM");
  target.launcher = FromEnv("VANDREL_LAUNCHER");
  target.standin = FromEnv("VANDREL_STANDIN");
  // Write position for the arguments that stay; argv[0] is kept. With {"t", "--program=a", "--x"}
  // it ends at 2 and argv[1] becomes "--x".
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--program=", 0) == 0) target.program = arg.substr(10);
    else if (arg.rfind("--launcher=", 0) == 0) target.launcher = arg.substr(11);
    else if (arg.rfind("--standin=", 0) == 0) target.standin = arg.substr(10);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
#ifdef VANDREL_DEFAULT_PROGRAM
  if (target.program.empty()) target.program = VANDREL_DEFAULT_PROGRAM;
#endif
#ifdef VANDREL_DEFAULT_STANDIN
  if (target.standin.empty()) target.standin = VANDREL_DEFAULT_STANDIN;
#endif
  // Made absolute because the child changes to the run folder before execve, where a relative path
  // would point elsewhere.
  if (!target.program.empty()) target.program = fs::absolute(target.program).string();
  if (!target.standin.empty()) target.standin = fs::absolute(target.standin).string();
  target.windows = EndsWithExe(target.program);
}

const Target& CurrentTarget() { return MutableTarget(); }

char TargetSeparator() { return CurrentTarget().windows ? '\\' : '/'; }

// Folders are entered as "name/" with no bytes, so an empty folder and an empty file stay
// distinct. The skip set applies to the top level only.
FolderSnapshot SnapshotFolder(const fs::path& root, const std::set<std::string>& skip) {
  FolderSnapshot snapshot;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), root).generic_string();
    if (it.depth() == 0 && skip.count(name) != 0) {
      // Without this the iterator would still descend into the skipped folder and list what is in
      // it.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory()) {
      snapshot[name + "/"] = "";
    } else {
      std::ifstream file(it->path(), std::ios::binary);
      snapshot[name] = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
  }
  return snapshot;
}

// Trouble in the harness itself is reported through result.err, not by an exception. The strings
// and arrays for execve are built before the fork, since the child may not allocate memory.
ProcessResult RunProcess(const ProcessOptions& options) {
  ProcessResult result;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the spare pipe ends out of the program. If it inherited the write end of
  // its own input, it would never see end of file. dup2 clears the flag on the copies at 0, 1 and
  // 2.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.err = "harness: pipe failed";
    return result;
  }
  const std::string program = ResolveProgram(options.argv.at(0));
  std::vector<char*> argv;
  // execve wants non-const pointers but does not write through them. They point into options.argv,
  // which outlives the call.
  for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> env_strings = ChildEnvironment(options.env);
  std::vector<char*> envp;
  for (const std::string& entry : env_strings) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string cwd = options.cwd.string();
  if (options.output == Output::kNoReader) {
    // Closed before the child exists, so that no write can reach a reader.
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  // A terminal that is nobody's controlling terminal: closing it sends no
  // hang-up, and the program reads it as any terminal.
  int terminal = -1, terminal_side = -1;
  if (options.input == Input::kTerminal) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0 ||
        (terminal_side = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
      if (terminal >= 0) ::close(terminal);
      result.err = "harness: no pseudo-terminal";
      return result;
    }
  }

  const pid_t pid = ::fork();
  if (pid < 0) {
    result.err = "harness: fork failed";
    return result;
  }
  // The child leads a process group of its own, so that kill(-pid) also reaches what it starts.
  // SIGPIPE is put back to its default because an ignored signal stays ignored across execve.
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    // Comes after the SIGPIPE reset, so a test can list SIGPIPE here and have it stay ignored.
    for (int number : options.ignored_signals) ::signal(number, SIG_IGN);
    // 126 marks a folder that could not be entered, 127 below a program that could not be started.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    switch (options.input) {
      case Input::kBytes: ::dup2(in_pipe[0], 0); break;
      case Input::kNull: {
        int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, 0);
        break;
      }
      // Not the same as no input: a read from a closed descriptor fails, whereas /dev/null reports
      // end of file.
      case Input::kClosed: ::close(0); break;
      case Input::kTerminal: ::dup2(terminal_side, 0); break;
    }
    switch (options.output) {
      case Output::kPipe: ::dup2(out_pipe[1], 1); break;
      // Opening /dev/full succeeds, but each write to it fails as if the disk were full.
      case Output::kFull: {
        int full_fd = ::open("/dev/full", O_WRONLY);
        ::dup2(full_fd, 1);
        break;
      }
      case Output::kClosed: ::close(1); break;
      case Output::kNoReader: ::dup2(out_pipe[1], 1); break;
    }
    ::dup2(err_pipe[1], 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve has failed. The size less one leaves out the closing zero byte.
    const char message[] = "harness: cannot start the program\n";
    ssize_t ignored = ::write(2, message, sizeof message - 1);
    (void)ignored;
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so that a kill cannot come before the child's own call
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The parent has just closed its copies of the child's ends. With one of them still open, the
  // reads below would not reach end of file.
  int in_fd = in_pipe[1];
  int out_fd = out_pipe[0];
  int err_fd = err_pipe[0];
  SetNonBlocking(in_fd);
  SetNonBlocking(out_fd);
  SetNonBlocking(err_fd);
  std::size_t written = 0;
  // With nothing to send, closing the pipe now gives a child that reads it end of file at once.
  if (options.input != Input::kBytes || options.stdin_bytes.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  if (terminal >= 0) {
    ::close(terminal_side);
    // Typed at once: the terminal hands the program one line a read. What
    // it echoes is read and dropped below.
    ssize_t typed = ::write(terminal, options.stdin_bytes.data(), options.stdin_bytes.size());
    if (typed != static_cast<ssize_t>(options.stdin_bytes.size())) result.err = "harness: typing failed\n";
    SetNonBlocking(terminal);
  }
  // Only kPipe collects standard output; otherwise result.out stays empty and the loop waits for
  // standard error alone.
  if (options.output != Output::kPipe) {
    if (out_fd >= 0) ::close(out_fd);
    out_fd = -1;
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + options.timeout;
  std::optional<Clock::time_point> drain_until;
  int status = 0;
  bool exited = false;
  char buffer[65536];
  for (;;) {
    // WNOHANG returns 0 while the child runs, so the loop goes on serving the pipes. Waiting for
    // the exit first could deadlock: a child blocked on a full pipe never ends.
    if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      // Something the program started may still hold the pipes open.
      drain_until = Clock::now() + std::chrono::seconds(2);
    }
    // The usual end: the child is reaped and both outputs have reached end of file. Unsent input
    // does not delay it.
    if (exited && out_fd < 0 && err_fd < 0) break;
    if (exited && Clock::now() > *drain_until) break;
    if (!exited && Clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      exited = true;
      result.timed_out = true;
      break;
    }
    // Room for output, error, input and terminal. The 10 ms limit on poll brings the loop back to
    // waitpid and the deadline even when no stream stirs.
    pollfd fds[4];
    int count = 0;
    if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[count++] = {in_fd, POLLOUT, 0};
    if (terminal >= 0) fds[count++] = {terminal, POLLIN, 0};
    ::poll(fds, count, 10);
    for (int i = 0; i < count; ++i) {
      // poll reports hang-ups and errors unasked, so a closed stream also gets past this line and
      // is noticed by the read or write.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == terminal) {
        // The echo; an error once the program has closed the terminal.
        if (::read(terminal, buffer, sizeof buffer) < 0 && errno != EAGAIN) {
          ::close(terminal);
          terminal = -1;
        }
        continue;
      }
      if (fds[i].fd == in_fd) {
        ssize_t n = ::write(in_fd, options.stdin_bytes.data() + written, options.stdin_bytes.size() - written);
        // A pipe may take only part of the data; the next round goes on from here.
        if (n > 0) written += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN) || written == options.stdin_bytes.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      // A reference, so that setting it to -1 below retires the outer variable and not a copy.
      int& fd = fds[i].fd == out_fd ? out_fd : err_fd;
      std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        sink.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        ::close(fd);
        // -1 takes the stream out of the next poll and counts towards the end of the loop.
        fd = -1;
      }
    }
  }
  for (int fd : {in_fd, out_fd, err_fd, terminal})
    if (fd >= 0) ::close(fd);
  ::kill(-pid, SIGKILL);  // whatever the program left running
  // A run that timed out gets no exit status, even if the child managed to exit just before the
  // kill.
  if (WIFEXITED(status) && !result.timed_out) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

void E2eTest::SetUp() {
  const Target& target = CurrentTarget();
  ASSERT_FALSE(target.program.empty()) << "no program to test: give --program=PATH or VANDREL_PROGRAM";
  ASSERT_TRUE(fs::is_regular_file(target.program)) << "no program at " << target.program;
  ASSERT_TRUE(fs::is_regular_file(target.standin)) << "no stand-in at " << target.standin;

  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The random number keeps runs of the same test apart. Names of parameterised tests hold a "/",
  // which would make a subfolder, so the loop below turns "All/Case" into "All_Case".
  std::string name = std::string("vandrel-e2e-") + info->test_suite_name() + "-" + info->name() + "-" +
                     std::to_string(std::random_device()());
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  root_ = fs::temp_directory_path() / name;
  run_folder_ = root_ / "run";
  standin_folder_ = root_ / "bin";
  fs::create_directories(run_folder_);
  fs::create_directories(standin_folder_);
}

void E2eTest::TearDown() {
  // Empty when SetUp stopped at one of its checks; there is nothing to remove then.
  if (root_.empty()) return;
  if (HasFailure() && !FromEnv("VANDREL_E2E_KEEP").empty()) {
    std::printf("kept the folder of the failed test: %s\n", root_.c_str());
    return;
  }
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

// Makes missing parent folders, so a name like "portedlib/kol.ppu" works at once. Binary mode
// keeps line ends as given. A failed assertion leaves only this function, not the calling test.
void E2eTest::WriteFile(const std::string& name, const std::string& bytes) {
  const fs::path path = run_folder_ / name;
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << name;
}

void E2eTest::MakeFolder(const std::string& name) { fs::create_directories(run_folder_ / name); }

// A missing file reads as empty, so a test that must tell the two apart needs Exists. StandinCalls
// builds on this: no record file means no calls.
std::string E2eTest::ReadFile(const std::string& name) const {
  std::ifstream file(run_folder_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Looks at the link itself, so a dangling symbolic link counts as existing.
bool E2eTest::Exists(const std::string& name) const { return fs::exists(fs::symlink_status(run_folder_ / name)); }

FolderSnapshot E2eTest::Snapshot() const { return SnapshotFolder(run_folder_, placed_); }

// The slash in the prefix keeps out neighbours such as "portedlib2/a", and the second test drops
// the folder's own entry. The names returned still carry the prefix.
FolderSnapshot E2eTest::SnapshotBelow(const std::string& sub) const {
  FolderSnapshot below;
  const std::string prefix = sub + "/";
  for (const auto& [name, bytes] : Snapshot())
    if (name.rfind(prefix, 0) == 0 && name != prefix) below[name] = bytes;
  return below;
}

// Removes what an earlier run placed before copying, so a test can call Run several times with
// different sets.
void E2eTest::PlaceStandins(const std::set<std::string>& standins) {
  const Target& target = CurrentTarget();
  if (target.windows) {
    // Windows looks in the current folder before the system folders, so
    // copies here win over Wine's own programs.
    for (const std::string& name : placed_) fs::remove(run_folder_ / name);
    placed_.clear();
    for (const std::string& name : standins) {
      CopyExecutable(target.standin, run_folder_ / name);
      // Remembered for Snapshot, which leaves these names out, and for the removal at the next
      // run.
      placed_.insert(name);
    }
    return;
  }
  // Natively a folder of their own goes first on PATH, holding each name
  // with and without ".exe".
  for (const auto& entry : fs::directory_iterator(standin_folder_)) fs::remove(entry.path());
  for (const std::string& name : standins) {
    CopyExecutable(target.standin, standin_folder_ / name);
    if (EndsWithExe(name)) CopyExecutable(target.standin, standin_folder_ / name.substr(0, name.size() - 4));
  }
}

ProcessResult E2eTest::Run(const RunOptions& options) {
  const Target& target = CurrentTarget();
  PlaceStandins(options.standins);
  ProcessOptions process;
  if (!target.launcher.empty()) process.argv.push_back(target.launcher);
  process.argv.insert(process.argv.end(), options.wrapper.begin(), options.wrapper.end());
  process.argv.push_back(target.program);
  process.argv.insert(process.argv.end(), options.args.begin(), options.args.end());
  process.cwd = run_folder_;
  process.env["WINEDEBUG"] = "-all";
  // The native tool writes its Russian texts in UTF-8 under a UTF-8 locale;
  // the tests expect the code pages unless they choose a locale themselves.
  process.env["LC_ALL"] = "C";
  if (!target.windows) {
    process.env["PATH"] =
        options.system_path ? standin_folder_.string() + ":" + FromEnv("PATH") : standin_folder_.string();
  }
  // Applied last, so a test can override or remove the defaults set above.
  for (const auto& [name, value] : options.env) process.env[name] = value;
  process.input = options.input;
  process.stdin_bytes = options.stdin_bytes;
  process.output = options.output;
  process.ignored_signals = options.ignored_signals;
  process.timeout = options.timeout.count() > 0 ? options.timeout : DefaultTimeout();
  ProcessResult result = RunProcess(process);
  EXPECT_FALSE(result.timed_out) << "the tool did not end within " << process.timeout.count()
                                 << " ms and was killed; output so far:\n"
                                 << Printable(result.out);
  if (result.exit_status < 0 && !result.timed_out)
    ADD_FAILURE() << "the tool did not exit normally (signal " << result.signal << "): " << result.err;
  return result;
}

std::vector<StandinCall> E2eTest::StandinCalls(const std::string& name) const {
  std::vector<StandinCall> calls;
  std::istringstream text(ReadFile(name + ".calls"));
  std::string line;
  while (std::getline(text, line)) {
    // Each "call" line opens a record, and the lines after it fill that record; anything before
    // the first one is passed over. "call", "arg fpc.exe", "arg -Sg" gives one call with two
    // arguments.
    if (line == "call") calls.emplace_back();
    else if (calls.empty()) continue;
    else if (line.rfind("arg ", 0) == 0) calls.back().args.push_back(line.substr(4));
    else if (line.rfind("command-line ", 0) == 0) calls.back().command_line = line.substr(13);
  }
  return calls;
}

::testing::AssertionResult SameFiles(const FolderSnapshot& expected, const FolderSnapshot& actual) {
  // Gathers every difference before failing, so one message shows them all: first what is missing
  // or changed, then what is extra.
  std::string differences;
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end())
      differences += "missing: " + name + "\n";
    else if (found->second != bytes)
      differences += "differs: " + name + "\n  expected: " + Printable(bytes) + "\n  actual:   " +
                     Printable(found->second) + "\n";
  }
  for (const auto& [name, bytes] : actual)
    if (expected.count(name) == 0) differences += "unexpected: " + name + "\n";
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences;
}

// A name that already has a "/" comes back unchanged, without a check that the file exists.
std::string FindOnPath(const std::string& name) {
  const std::string found = ResolveProgram(name);
  return found.find('/') == std::string::npos ? std::string() : found;
}

// A line feed becomes a visible \n plus a real line break, so failure messages can be compared
// line by line. Backslashes are doubled, so an escape in the result cannot be confused with the
// same characters in the input. "a" with CR LF gives a\x0D\n and a break.
std::string Printable(const std::string& bytes) {
  std::string text;
  // Unsigned, so that a byte such as 0xE0 prints as \xE0 and not as a sign-extended negative
  // number.
  for (unsigned char c : bytes) {
    if (c == '\n') {
      text += "\\n\n";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

}  // namespace vandrel::e2e
