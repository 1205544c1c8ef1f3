#include "platform/file_system.h"

#include <windows.h>
// <windows.h> turns DeleteFile into DeleteFileA; ours is vandrel::DeleteFile.
#undef DeleteFile

#include <string>

#include "platform/windows/scoped_handle.h"

namespace vandrel {

namespace {

// The attributes of `path`, or INVALID_FILE_ATTRIBUTES when it is missing or
// cannot be queried. The ANSI call keeps the path's bytes as they are. It
// takes the name up to its first byte 0, so a path that holds one would
// name the file of the bytes before it: such a path names nothing.
DWORD AttributesOf(const std::string& path) {
  if (path.find('\0') != std::string::npos) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesA(path.c_str());
}

// The system's text for an error code, in its own language, without the
// line end and the full stop that FormatMessage puts after it; the number
// when the system has no text for it.
std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      /*lpSource=*/nullptr, code, /*dwLanguageId=*/0, reinterpret_cast<char*>(&text), /*nSize=*/0,
      /*Arguments=*/nullptr);
  std::string message = length == 0 ? "error " + std::to_string(code) : std::string(text, length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  return message;
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDir(const std::string& path, std::string* reason) {
  if (CreateDirectoryA(path.c_str(), /*lpSecurityAttributes=*/nullptr) != 0) return true;
  if (reason != nullptr) *reason = SystemMessage(GetLastError());
  return false;
}

// The system itself refuses read-only and in-use files and folders.
bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool IdentifyEntry(const std::string& path, FileIdentity* identity, NameMatch) {
  if (path.find('\0') != std::string::npos) return false;
  // No access asked for, every sharing allowed: this open keeps nobody out
  // and is not kept out by a program that holds the file without sharing.
  // FILE_FLAG_BACKUP_SEMANTICS lets it open a folder too.
  const windows::ScopedHandle entry(CreateFileA(path.c_str(), /*dwDesiredAccess=*/0,
                                                /*dwShareMode=*/FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS, /*hTemplateFile=*/nullptr));
  if (!entry.is_valid()) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(entry.get(), &info)) return false;
  *identity = FileIdentity{info.dwVolumeSerialNumber,
                           (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

std::string CurrentDir() {
  // The first call tells the size with the terminating zero; the folder may
  // change between the two calls, so ask again until the answer fits.
  std::string buffer;
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  for (;;) {
    if (needed == 0) return std::string();
    buffer.resize(needed);
    const DWORD length = GetCurrentDirectoryA(needed, buffer.data());
    if (length == 0) return std::string();
    if (length < needed) {
      buffer.resize(length);
      return buffer;
    }
    needed = length;
  }
}

char PathSeparator() { return '\\'; }

// The system's own names ignore letter case: a file has one name whatever
// the case it is written in, and no twin beside it.
std::string LocalFileName(std::string_view name) { return std::string(name); }

std::string FoundPath(const std::string& path) { return path; }

void DeleteCaseTwins(const std::vector<std::string>&, const std::vector<FileIdentity>&) {}

}  // namespace vandrel
