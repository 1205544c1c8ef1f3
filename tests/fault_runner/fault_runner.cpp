// Starts a program the way the end-to-end fault tests need it on Windows,
// where the faults can only be made from inside the system:
//
//   fault_runner.exe [--hold=FILE]... [--no-stdin] [--no-stdout] PROGRAM
//
// --hold=FILE opens FILE for reading with no sharing and keeps it open until
// PROGRAM has ended, as another program holding it would; --no-stdin and
// --no-stdout start PROGRAM without that standard handle. PROGRAM gets the
// other standard handles of this process, so its output passes through, and
// its exit status becomes this program's. A fault that cannot be set up
// ends this program with status 120 (hold) or 121 (start) and a message on
// standard error.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<HANDLE> held;
  bool no_stdin = false;
  bool no_stdout = false;
  std::string program;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--hold=", 0) == 0) {
      const std::string file = arg.substr(7);
      HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, /*dwShareMode=*/0, /*lpSecurityAttributes=*/nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, /*hTemplateFile=*/nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "fault_runner: cannot hold %s: error %lu\n", file.c_str(), GetLastError());
        return 120;
      }
      held.push_back(handle);
    } else if (arg == "--no-stdin") {
      no_stdin = true;
    } else if (arg == "--no-stdout") {
      no_stdout = true;
    } else {
      program = arg;
    }
  }
  std::string command_line = "\"" + program + "\"";
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = no_stdin ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = no_stdout ? nullptr : GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The standard handles are passed on by inheritance; the held files were
  // opened as not inheritable and stay with this process.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(/*lpApplicationName=*/nullptr, writable.data(), /*lpProcessAttributes=*/nullptr,
                      /*lpThreadAttributes=*/nullptr, /*bInheritHandles=*/TRUE, /*dwCreationFlags=*/0,
                      /*lpEnvironment=*/nullptr, /*lpCurrentDirectory=*/nullptr, &startup, &process)) {
    std::fprintf(stderr, "fault_runner: cannot start %s: error %lu\n", program.c_str(), GetLastError());
    return 121;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (HANDLE handle : held) CloseHandle(handle);
  return static_cast<int>(status);
}
