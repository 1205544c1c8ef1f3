#include "platform/process.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "platform/windows/scoped_handle.h"

namespace vandrel {

namespace {

bool NotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Starts the program of `command_line`; false with the system's error code in
// `*error` when it cannot.
bool Start(const std::string& command_line, PROCESS_INFORMATION* started, DWORD* error) {
  // CreateProcessA may write into the command line, so it gets its own copy.
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // No application name: the system takes the program from the command line
  // and looks it up in its usual order.
  if (CreateProcessA(/*lpApplicationName=*/nullptr, writable.data(), /*lpProcessAttributes=*/nullptr,
                     /*lpThreadAttributes=*/nullptr, /*bInheritHandles=*/FALSE,
                     /*dwCreationFlags=*/NORMAL_PRIORITY_CLASS, /*lpEnvironment=*/nullptr,
                     /*lpCurrentDirectory=*/nullptr, &startup, started))
    return true;
  *error = GetLastError();
  return false;
}

}  // namespace

int RunProgram(std::string_view program, std::string_view arguments,
               const std::vector<std::string>& hint_if_not_found, const std::vector<std::string>& stand_ins) {
  const std::string command_line = FormCommandLine(program, arguments);
  PROCESS_INFORMATION started = {};
  DWORD error = 0;
  if (!Start(command_line, &started, &error)) {
    // A stand-in's own text, its name and options as written, comes before
    // the arguments.
    bool stood_in = false;
    for (auto stand_in = stand_ins.begin(); !stood_in && NotFound(error) && stand_in != stand_ins.end(); ++stand_in) {
      if (SplitCommandLine(*stand_in).empty()) continue;
      DWORD stand_in_error = 0;
      const std::string line = arguments.empty() ? *stand_in : *stand_in + " " + std::string(arguments);
      stood_in = Start(line, &started, &stand_in_error);
    }
    if (!stood_in)
      FailToExecute(command_line, static_cast<long long>(error),
                    NotFound(error) ? hint_if_not_found : std::vector<std::string>());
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
