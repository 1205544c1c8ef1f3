#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "base/ascii.h"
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

bool CreateDir(const std::string& path, std::string* reason) {
  if (mkdir(posix::ResolvePath(path).c_str(), 0777) == 0) return true;
  // The words of strerror(), without its shared buffer.
  if (reason != nullptr) *reason = std::generic_category().message(errno);
  return false;
}

bool IdentifyEntry(const std::string& path, FileIdentity* identity) {
  if (HoldsZeroByte(path)) return false;
  struct stat info;
  if (!StatResolved(path, &info)) return false;
  *identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

std::string FoundPath(const std::string& path) {
  if (HoldsZeroByte(path)) return path;
  return posix::ResolvePath(path);
}

std::string LocalFileName(std::string_view name) {
  std::string local(name);
  const std::size_t last = local.find_last_of("\\/");
  const std::size_t start = last == std::string::npos ? 0 : last + 1;
  for (std::size_t i = start; i < local.size(); ++i) local[i] = LowerAscii(local[i]);
  return local;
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

}  // namespace vandrel
