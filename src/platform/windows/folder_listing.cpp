#include "platform/folder_listing.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "base/ascii.h"
#include "platform/windows/scoped_handle.h"

namespace vandrel {

namespace {

std::string FolderOf(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

// The entry `path` opened with its reparse points followed, to ask what it
// is and where it lies; it is neither read nor written.
windows::ScopedHandle OpenFollowed(const std::string& path) {
  return windows::ScopedHandle(CreateFileA(path.c_str(), /*dwDesiredAccess=*/0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, /*hTemplateFile=*/nullptr));
}

// The final path of `path` with every reparse point followed, lowered;
// empty when it cannot be told.
std::string FinalPath(const std::string& path) {
  const windows::ScopedHandle handle = OpenFollowed(path);
  if (!handle.is_valid()) return {};
  char buffer[MAX_PATH * 4];
  const DWORD size = GetFinalPathNameByHandleA(handle.get(), buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (size == 0 || size >= sizeof buffer) return {};
  return LowerAscii(std::string_view(buffer, size));
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  const std::string pattern = FolderOf(folder) + "\\*";
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string_view name = data.cFileName;
    if (name == "." || name == "..") continue;
    FolderEntry listed{std::string(name)};
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A junction or a link to a folder is a reparse point: listed, not
    // taken for a folder to go into.
    listed.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    listed.is_folder = directory && !listed.is_link;
    listed.is_file = !directory && !listed.is_link;
    if (listed.is_link && !directory) {
      // What the link leads to decides.
      const windows::ScopedHandle target = OpenFollowed(FolderOf(folder) + "\\" + listed.name);
      BY_HANDLE_FILE_INFORMATION info;
      listed.is_file = target.is_valid() && GetFileInformationByHandle(target.get(), &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                       GetFileType(target.get()) == FILE_TYPE_DISK;
    }
    entries.push_back(std::move(listed));
  } while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

bool LeadsOutside(const std::string& folder, const std::string& name) {
  const std::string base = FinalPath(FolderOf(folder));
  const std::string target = FinalPath(FolderOf(folder) + "\\" + name);
  if (base.empty() || target.empty()) return true;
  const std::string below = base.back() == '\\' ? base : base + "\\";
  return target.compare(0, below.size(), below) != 0;
}

}  // namespace vandrel
