/*
 * Lists one folder, without going into its subfolders, sorted by name in byte order; a folder that
 * cannot be opened gives the same empty list as one with no entries.
 */
#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "platform/posix/native_path.h"

namespace vandrel {

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  const std::string native = posix::ResolvePath(folder);
  DIR* dir = opendir(native.empty() ? "." : native.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    const std::string path = native + "/" + std::string(name);
    // lstat() does not follow links, so a link to a folder counts as no folder.
    const bool is_folder = lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    entries.push_back({std::string(name), is_folder});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace vandrel
