#include "platform/program_output.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "platform/windows/scoped_handle.h"

namespace vandrel {

bool CaptureProgramOutput(std::string_view program, std::string_view arguments, std::string* output, int* status) {
  output->clear();
  const std::string command_line = FormCommandLine(program, arguments);
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');

  // Only the two handles meant for the child are inheritable, and only they
  // are handed to it.
  SECURITY_ATTRIBUTES inheritable = {};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, /*nSize=*/0))
    FailToExecute(command_line, static_cast<long long>(GetLastError()));
  const windows::ScopedHandle reading(read_end);
  windows::ScopedHandle writing(write_end);
  // CreatePipe made both ends inheritable, so the parent's read end has to lose the flag again.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const windows::ScopedHandle nothing(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  &inheritable, OPEN_EXISTING, /*dwFlagsAndAttributes=*/0,
                                                  /*hTemplateFile=*/nullptr));

  // The attribute list keeps a pointer to this array, not a copy, so the array must outlive the
  // list.
  HANDLE handles[2] = {write_end, nothing.get()};
  SIZE_T size = 0;
  // With no list given, this call only reports the bytes needed in `size`, and its failure is
  // expected.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list_room(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_room.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
    FailToExecute(command_line, static_cast<long long>(GetLastError()));
  const bool with_nothing = nothing.is_valid();
  UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                            (with_nothing ? 2 : 1) * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXA startup = {};
  // The size of the extended structure, together with EXTENDED_STARTUPINFO_PRESENT below, makes
  // the system read lpAttributeList.
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdOutput = write_end;
  startup.StartupInfo.hStdError = write_end;
  startup.StartupInfo.hStdInput = with_nothing ? nothing.get() : nullptr;
  startup.lpAttributeList = list;
  PROCESS_INFORMATION started = {};
  const BOOL created = CreateProcessA(
      /*lpApplicationName=*/nullptr, writable.data(), /*lpProcessAttributes=*/nullptr,
      /*lpThreadAttributes=*/nullptr, /*bInheritHandles=*/TRUE,
      /*dwCreationFlags=*/NORMAL_PRIORITY_CLASS | EXTENDED_STARTUPINFO_PRESENT, /*lpEnvironment=*/nullptr,
      /*lpCurrentDirectory=*/nullptr, &startup.StartupInfo, &started);
  DeleteProcThreadAttributeList(list);
  // A program that did not start leaves `output` empty and `status` untouched.
  if (!created) return false;
  const windows::ScopedHandle thread(started.hThread);
  const windows::ScopedHandle process(started.hProcess);
  // The child holds its own copy now: the pipe ends when the child does.
  writing = windows::ScopedHandle();

  char buffer[4096];
  DWORD got = 0;
  // Reading comes before waiting, since a child that fills the pipe blocks until someone reads.
  // 10000 bytes take at least three rounds, and ReadFile fails once the last write end is closed.
  while (ReadFile(reading.get(), buffer, sizeof buffer, &got, /*lpOverlapped=*/nullptr) && got > 0)
    output->append(buffer, got);
  DWORD code = 0;
  if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED || !GetExitCodeProcess(process.get(), &code))
    FailToExecute(command_line, static_cast<long long>(GetLastError()));
  *status = static_cast<int>(code);
  return true;
}

}  // namespace vandrel
