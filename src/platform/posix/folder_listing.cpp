#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "platform/posix/native_path.h"

namespace vandrel {

namespace {

std::string NativeFolder(const std::string& folder) {
  const std::string native = posix::ResolvePath(folder);
  return native.empty() ? std::string(".") : native;
}

// The path with every link followed and no "." or ".." left; empty when it
// cannot be told (a link that leads nowhere, say).
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  free(real);
  return result;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = opendir(NativeFolder(folder).c_str());
  if (dir == nullptr) return entries;
  // Each entry is asked about by its name in the folder's own handle, so
  // that the answer is that of the entry listed, whatever the folder's path.
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry listed{std::string(name)};
    struct stat info;
    if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      listed.is_folder = S_ISDIR(info.st_mode);
      listed.is_link = S_ISLNK(info.st_mode);
      listed.is_file = S_ISREG(info.st_mode);
      struct stat target;
      if (listed.is_link) listed.is_file = fstatat(fd, entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode);
    }
    entries.push_back(std::move(listed));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

bool LeadsOutside(const std::string& folder, const std::string& name) {
  const std::string base = RealPath(NativeFolder(folder));
  const std::string target = RealPath(NativeFolder(folder) + "/" + name);
  if (base.empty() || target.empty()) return true;
  const std::string below = base == "/" ? base : base + "/";
  return target.compare(0, below.size(), below) != 0;
}

}  // namespace vandrel
