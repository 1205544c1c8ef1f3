#include "platform/program_output.h"

#include <fcntl.h>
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
#include "platform/posix/scoped_fd.h"

namespace vandrel {

namespace {

using posix::ScopedFd;

}  // namespace

bool CaptureProgramOutput(std::string_view program, std::string_view arguments, std::string* output, int* status) {
  output->clear();
  const std::string command_line = FormCommandLine(program, arguments);
  const std::vector<std::string> words = posix::NativeCommandWords(command_line);
  const posix::ResolvedProgram resolved = posix::FindProgram(words.front(), posix::ProcessLookupEnvironment().path);
  if (resolved.error != 0) return false;

  std::vector<std::string> child_arguments;
  child_arguments.push_back(resolved.file);
  child_arguments.insert(child_arguments.end(), words.begin() + 1, words.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in child_arguments, which must stay unchanged until the
  // spawn.
  for (std::string& word : child_arguments) argv.push_back(word.data());
  argv.push_back(nullptr);

  int ends[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies made on 1 and 2
  // stay open there.
  if (pipe2(ends, O_CLOEXEC) != 0) FailToExecute(command_line, errno);
  ScopedFd reading(ends[0]);
  ScopedFd writing(ends[1]);
  posix_spawn_file_actions_t actions;
  int error = posix_spawn_file_actions_init(&actions);
  if (error != 0) FailToExecute(command_line, error);
  error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, writing.get(), 1);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, writing.get(), 2);
  posix_spawnattr_t attributes;
  if (error == 0) error = posix_spawnattr_init(&attributes);
  if (error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    FailToExecute(command_line, error);
  }
  // The tool ignores SIGPIPE, and an ignored signal stays ignored across exec, so the child is
  // given the default back.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  if (error == 0) error = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  // While the tool holds a writing end, read() never reports the end of the pipe and the loop
  // below would not finish.
  writing.Reset();

  char buffer[4096];
  for (;;) {
    const ssize_t got = read(reading.get(), buffer, sizeof buffer);
    if (got > 0) {
      output->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  int wait_status = 0;
  for (;;) {
    if (waitpid(child, &wait_status, 0) == child) break;
    if (errno != EINTR) FailToExecute(command_line, errno);
  }
  // A read error is reported only now, after the child has been reaped.
  if (error != 0) FailToExecute(command_line, error);
  // A child killed by signal 9 gives 128 + 9 = 137.
  if (WIFEXITED(wait_status))
    *status = WEXITSTATUS(wait_status);
  else if (WIFSIGNALED(wait_status))
    *status = 128 + WTERMSIG(wait_status);
  else
    *status = wait_status;
  return true;
}

}  // namespace vandrel
