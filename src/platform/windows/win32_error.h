// Shared by the Windows files: the one place where the system's error codes
// become the tool's.
#pragma once

#include <windows.h>

#include "platform/os_file.h"

namespace vandrel::windows {

OsFileError ErrorFromWin32(DWORD error);

}  // namespace vandrel::windows
