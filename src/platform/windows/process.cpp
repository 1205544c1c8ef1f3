#include "platform/process.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace vandrel {

int RunProgram(std::string_view program, std::string_view arguments) {
  const std::string command_line = FormCommandLine(program, arguments);
  // CreateProcessA may write into the command line, so it gets its own copy.
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // No application name: the system takes the program from the command line
  // and looks it up in its usual order.
  if (!CreateProcessA(/*lpApplicationName=*/nullptr, writable.data(), /*lpProcessAttributes=*/nullptr,
                      /*lpThreadAttributes=*/nullptr, /*bInheritHandles=*/FALSE,
                      /*dwCreationFlags=*/NORMAL_PRIORITY_CLASS, /*lpEnvironment=*/nullptr,
                      /*lpCurrentDirectory=*/nullptr, &startup, &process))
    FailToExecute(command_line, static_cast<long long>(GetLastError()));

  DWORD status = 0;
  if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_FAILED ||
      !GetExitCodeProcess(process.hProcess, &status)) {
    const DWORD error = GetLastError();
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    FailToExecute(command_line, static_cast<long long>(error));
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(status);
}

}  // namespace vandrel
