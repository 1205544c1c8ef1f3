#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/posix/native_path.h"
#include "platform/posix/program_lookup.h"

namespace vandrel {

namespace {

// Closes the descriptor it holds when it goes, so that no early exit leaks it.
class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ~ScopedFd() { Close(); }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reaps the child, retrying when a signal interrupts the wait; -1 with errno
// set when the wait itself fails.
int WaitFor(pid_t child, int* status) {
  for (;;) {
    if (waitpid(child, status, 0) == child) return 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

int RunProgram(std::string_view program, std::string_view arguments) {
  const std::string command_line = FormCommandLine(program, arguments);
  std::vector<std::string> words = SplitCommandLine(command_line);
  if (words.empty()) words.emplace_back();
  words.front() = posix::NativePath(words.front());
  // Options go out as written: a file in the current folder whose name
  // equals one of them but for letter case must not change them. The other
  // arguments name files (the compiler's main unit, the notes file) and are
  // matched ignoring case as the tool's own paths are.
  for (std::size_t i = 1; i < words.size(); ++i)
    if (words[i].empty() || words[i].front() != '-') words[i] = posix::ResolvePath(words[i]);

  posix::ResolvedProgram resolved = posix::ResolveProgram(words.front(), posix::ProcessLookupEnvironment());
  if (resolved.error != 0) FailToExecute(command_line, resolved.error);

  std::vector<std::string> child_arguments;
  child_arguments.push_back(resolved.file);
  child_arguments.insert(child_arguments.end(), resolved.leading_arguments.begin(), resolved.leading_arguments.end());
  child_arguments.insert(child_arguments.end(), words.begin() + 1, words.end());
  // Built before fork(): the child may only make async-signal-safe calls.
  std::vector<char*> argv;
  for (std::string& word : child_arguments) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec
  // closes it unread, so an exit status of the child is never mistaken for a
  // start failure.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) FailToExecute(command_line, errno);
  ScopedFd read_end(ends[0]);
  ScopedFd write_end(ends[1]);

  // Every descriptor the tool opens is close-on-exec, so the child gets the
  // standard streams (the shared console) and nothing else of ours. It
  // inherits the current folder and the environment.
  pid_t child = fork();
  if (child < 0) FailToExecute(command_line, errno);
  if (child == 0) {
    // The tool ignores SIGPIPE for its own output; the program it starts
    // gets the usual disposition.
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    int error = errno;
    ssize_t ignored = write(write_end.get(), &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  write_end.Close();

  int exec_error = 0;
  ssize_t got;
  do {
    got = read(read_end.get(), &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);

  int status = 0;
  if (WaitFor(child, &status) != 0) FailToExecute(command_line, errno);
  if (got == static_cast<ssize_t>(sizeof exec_error)) FailToExecute(command_line, exec_error);

  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

}  // namespace vandrel
