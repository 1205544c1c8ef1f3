#include "platform/process_alive.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vandrel {

std::uint64_t OwnProcessId() { return static_cast<std::uint64_t>(getpid()); }

bool ProcessIsAlive(std::uint64_t id) {
  // kill() with 0 or a negative number names a group of processes.
  if (id == 0 || id > static_cast<std::uint64_t>(INT_MAX)) return false;
  // Signal 0 asks only whether the process is there; EPERM: it is, and
  // belongs to another user.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace vandrel
