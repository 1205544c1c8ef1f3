#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>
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

bool CreateDir(const std::string& path, std::string* reason) {
  if (mkdir(posix::ResolvePath(path).c_str(), 0777) == 0) return true;
  // The words of strerror(), without its shared buffer.
  if (reason != nullptr) *reason = std::generic_category().message(errno);
  return false;
}

namespace {

// unlink() happily removes a read-only file; Windows refuses, and so do we,
// so a file the user protected survives the clean-up on both systems.
bool DeleteNative(const std::string& native) {
  struct stat info;
  if (lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  if (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return unlink(native.c_str()) == 0;
}

FileIdentity IdentityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

bool DeleteFile(const std::string& path) {
  if (HoldsZeroByte(path)) return false;
  return DeleteNative(posix::ResolvePath(path, NameMatch::kExact));
}

bool IdentifyEntry(const std::string& path, FileIdentity* identity, NameMatch match) {
  if (HoldsZeroByte(path)) return false;
  struct stat info;
  if (match == NameMatch::kExact) {
    if (stat(posix::ResolvePath(path, NameMatch::kExact).c_str(), &info) != 0) return false;
  } else if (!StatResolved(path, &info)) {
    return false;
  }
  *identity = IdentityOf(info);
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
  for (std::size_t i = start; i < local.size(); ++i)
    if (local[i] >= 'A' && local[i] <= 'Z') local[i] = static_cast<char>(local[i] + ('a' - 'A'));
  return local;
}

void DeleteCaseTwins(const std::vector<std::string>& paths, const std::vector<FileIdentity>& spared) {
  // By folder: the folded names of its paths and the names as written.
  std::map<std::string, std::map<std::string, std::set<std::string>>> folders;
  for (const std::string& path : paths) {
    if (HoldsZeroByte(path)) continue;
    auto [folder, name] = posix::SplitLast(posix::ResolvePath(path, NameMatch::kExact));
    if (name.empty()) continue;
    folders[folder][posix::FoldCase(name)].insert(name);
  }
  std::vector<std::string> names;
  for (const auto& [folder, wanted] : folders) {
    if (!posix::ListFolder(folder, &names)) continue;
    for (const std::string& name : names) {
      const auto twins = wanted.find(posix::FoldCase(name));
      if (twins == wanted.end() || twins->second.count(name) != 0) continue;
      const std::string native = folder + "/" + name;
      struct stat info;
      if (lstat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      if (std::find(spared.begin(), spared.end(), IdentityOf(info)) != spared.end()) continue;
      DeleteNative(native);
    }
  }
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
