#include "platform/file_system.h"

#include <windows.h>
// <windows.h> turns DeleteFile into DeleteFileA; ours is vandrel::DeleteFile.
#undef DeleteFile

#include <string>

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

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDir(const std::string& path) {
  return CreateDirectoryA(path.c_str(), /*lpSecurityAttributes=*/nullptr) != 0;
}

// The system itself refuses read-only and in-use files and folders.
bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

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

// The system's own names ignore letter case; nothing is listed to keep.
KeptFolderListings::KeptFolderListings() = default;
KeptFolderListings::~KeptFolderListings() = default;

}  // namespace vandrel
