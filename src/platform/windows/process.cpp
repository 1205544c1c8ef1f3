#include "platform/process.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "platform/windows/scoped_handle.h"

namespace vandrel {

int RunProgram(std::string_view program, std::string_view arguments,
               const std::vector<std::string>& hint_if_not_found) {
  const std::string command_line = FormCommandLine(program, arguments);
  // CreateProcessA may write into the command line, so it gets its own copy.
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  // No application name: the system takes the program from the command line
  // and looks it up in its usual order.
  if (!CreateProcessA(/*lpApplicationName=*/nullptr, writable.data(), /*lpProcessAttributes=*/nullptr,
                      /*lpThreadAttributes=*/nullptr, /*bInheritHandles=*/FALSE,
                      /*dwCreationFlags=*/NORMAL_PRIORITY_CLASS, /*lpEnvironment=*/nullptr,
                      /*lpCurrentDirectory=*/nullptr, &startup, &started)) {
    const DWORD error = GetLastError();
    const bool not_found = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    FailToExecute(command_line, static_cast<long long>(error),
                  not_found ? hint_if_not_found : std::vector<std::string>());
  }
  // Owned from here on. Locals go in the reverse order of their declaration,
  // so on every way out the process handle is released first, then the
  // thread handle.
  const windows::ScopedHandle thread(started.hThread);
  const windows::ScopedHandle process(started.hProcess);

  DWORD status = 0;
  if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED || !GetExitCodeProcess(process.get(), &status))
    FailToExecute(command_line, static_cast<long long>(GetLastError()));
  return static_cast<int>(status);
}

}  // namespace vandrel
