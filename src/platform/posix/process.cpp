#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "platform/posix/program_lookup.h"

namespace vandrel {

namespace {

// Reaps the child, retrying when a signal interrupts the wait; -1 with errno
// set when the wait itself fails.
int WaitFor(pid_t child, int* status) {
  for (;;) {
    if (waitpid(child, status, 0) == child) return 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

int RunProgram(std::string_view program, std::string_view arguments,
               const std::vector<std::string>& hint_if_not_found, const std::vector<std::string>& stand_ins) {
  const std::string command_line = FormCommandLine(program, arguments);
  const std::vector<std::string> words = posix::NativeCommandWords(command_line);

  posix::ResolvedProgram resolved = posix::ResolveProgram(words.front(), posix::ProcessLookupEnvironment(), stand_ins);
  if (resolved.error != 0)
    FailToExecute(command_line, resolved.error,
                  resolved.error == ENOENT ? hint_if_not_found : std::vector<std::string>());

  std::vector<std::string> child_arguments;
  child_arguments.push_back(resolved.file);
  child_arguments.insert(child_arguments.end(), resolved.leading_arguments.begin(), resolved.leading_arguments.end());
  child_arguments.insert(child_arguments.end(), words.begin() + 1, words.end());
  std::vector<char*> argv;
  for (std::string& word : child_arguments) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The tool ignores SIGPIPE for its own output; the program it starts gets
  // the usual disposition. posix_spawn() shares the tool's memory until the
  // exec instead of copying its page tables as fork() does, and reports a
  // failed exec itself, so an exit status of the child is never mistaken for
  // a start failure. Every descriptor the tool opens is close-on-exec, so the
  // child gets the standard streams (the shared console) and nothing else of
  // ours. It inherits the current folder and the environment.
  posix_spawnattr_t attributes;
  if (const int error = posix_spawnattr_init(&attributes); error != 0) FailToExecute(command_line, error);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  int error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  if (error == 0) error = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) FailToExecute(command_line, error);

  int status = 0;
  if (WaitFor(child, &status) != 0) FailToExecute(command_line, errno);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

}  // namespace vandrel
