#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/native_path.h"

namespace vandrel {

namespace {

// The system takes a name up to its first byte 0; a path that holds one
// would name the file of the bytes before it, so it names nothing.
bool HoldsZeroByte(const std::string& path) { return path.find('\0') != std::string::npos; }

// stat() of the path, resolved when it is missing as written (the name as
// written is tried first: it is the common case, and one call).
bool StatResolved(const std::string& path, struct stat* info) {
  if (stat(posix::NativePath(path).c_str(), info) == 0) return true;
  return stat(posix::ResolvePath(path).c_str(), info) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  if (HoldsZeroByte(path)) return false;
  struct stat info;
  return StatResolved(path, &info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  if (HoldsZeroByte(path)) return false;
  struct stat info;
  return StatResolved(path, &info) && S_ISDIR(info.st_mode);
}

bool CreateDir(const std::string& path) {
  const std::string native = posix::ResolvePath(path);
  if (mkdir(native.c_str(), 0777) != 0) return false;
  posix::NoteCreated(native);
  return true;
}

bool DeleteFile(const std::string& path) {
  const std::string native = posix::ResolvePath(path);
  struct stat info;
  if (lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // unlink() happily removes a read-only file; Windows refuses, and so do we,
  // so a file the user protected survives the clean-up on both systems.
  if (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  if (unlink(native.c_str()) != 0) return false;
  posix::NoteRemoved(native);
  return true;
}

bool IdentifyEntry(const std::string& path, FileIdentity* identity) {
  if (HoldsZeroByte(path)) return false;
  struct stat info;
  if (!StatResolved(path, &info)) return false;
  *identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

std::string CurrentDir() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

char PathSeparator() { return '/'; }

KeptFolderListings::KeptFolderListings() { posix::KeepListings(true); }
KeptFolderListings::~KeptFolderListings() { posix::KeepListings(false); }

}  // namespace vandrel
