#include "platform/process_alive.h"

#include <windows.h>

#include "platform/windows/scoped_handle.h"

namespace vandrel {

std::uint64_t OwnProcessId() { return GetCurrentProcessId(); }

bool ProcessIsAlive(std::uint64_t id) {
  if (id == 0 || id > 0xFFFFFFFFu) return false;
  const windows::ScopedHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, /*bInheritHandle=*/FALSE, static_cast<DWORD>(id)));
  // A process of another user, or a protected one, runs but may not be
  // looked at.
  if (!process.is_valid()) return GetLastError() == ERROR_ACCESS_DENIED;
  // A process that has ended keeps its id while a handle to it is open;
  // the wait, which needs SYNCHRONIZE, tells whether it runs.
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace vandrel
