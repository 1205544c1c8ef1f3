/*
 * Keeps a folder open by handle and works on the entries directly in it, each addressed by the
 * folder's path plus one checked name. The handle is held without delete sharing, so the folder
 * cannot be renamed or removed while that path is in use. Links inside the folder are reported,
 * refused or removed as themselves, while the folder given to Open() may be one. Paths arrive as
 * UTF-8 and go to the system's wide calls; failures come back as a false result or an unopened
 * HeldFolder, mostly with the reason as text. Free functions at the end give environment, search
 * path and process facts.
 */
#include "platform/held_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/windows/scoped_handle.h"
#include "platform/windows/wide_text.h"

namespace vandrel {

namespace {

using windows::ScopedHandle;
using windows::Utf8;
using windows::Wide;

HANDLE AsHandle(long long handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }

// INVALID_HANDLE_VALUE becomes -1 here, the same value that Close() takes for "nothing held".
long long FromHandle(HANDLE handle) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(handle)); }

// The system's words for an error, in its own language, as UTF-8.
std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer in `text`,
  // hence the cast and the LocalFree() below. No arguments are passed, so inserts such as %1 must
  // be left alone.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     /*lpSource=*/nullptr, code, /*dwLanguageId=*/0, reinterpret_cast<wchar_t*>(&text),
                     /*nSize=*/0, /*Arguments=*/nullptr);
  std::string message = length == 0 ? "error " + std::to_string(code) : Utf8(text, length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  return message;
}

bool DiskFull(DWORD code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

// Accepts only a name that stays in the folder: a separator or ".." would lead out of it, a colon
// can name a drive or a file's alternate stream, and a byte 0 would cut the name short in the
// system call.
bool OneName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// A folder held open without FILE_SHARE_DELETE, so that nobody renames or
// removes it meanwhile; a reparse point is opened itself, and then refused.
HANDLE OpenFolder(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                     /*dwShareMode=*/FILE_SHARE_READ | FILE_SHARE_WRITE, /*lpSecurityAttributes=*/nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                     /*hTemplateFile=*/nullptr);
}

EntryKind KindOf(DWORD attributes) {
  // Must come first, as INVALID_FILE_ATTRIBUTES has all bits set and would pass for a link. The
  // link test precedes the folder test because a junction carries both attributes.
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kFolder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::kOther;
  return EntryKind::kFile;
}

// The folder `path`, making the missing parts on the way when `make`.
bool MakePath(const std::string& path, std::string* reason) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return true;
  const std::size_t last = path.find_last_of("\\/");
  // Parents are made first, down to the drive: "C:\a\b" recurses to "C:\a", whose last separator
  // follows the colon, so the root "C:\" is not asked for.
  if (last != std::string::npos && last > 0 && path[last - 1] != ':') {
    if (!MakePath(path.substr(0, last), reason)) return false;
  }
  // Another program may make the folder after the check above; finding it there is as good as
  // making it.
  if (CreateDirectoryW(Wide(path).c_str(), /*lpSecurityAttributes=*/nullptr) != 0 ||
      GetLastError() == ERROR_ALREADY_EXISTS)
    return true;
  *reason = ErrorText(GetLastError());
  return false;
}

}  // namespace

void HeldFolder::Close() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  // Marks the folder as closed, so that a second Close() does not close the same handle value
  // again.
  handle_ = -1;
}

HeldFolder HeldFolder::Open(const std::string& path, bool make, std::string* reason) {
  HeldFolder folder;
  folder.path_ = path;
  if (make && !MakePath(path, reason)) return folder;
  // The folder itself is followed, as the user may have made it a link.
  HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = ErrorText(GetLastError());
    return folder;
  }
  folder.handle_ = FromHandle(handle);
  return folder;
}

EntryKind HeldFolder::Kind(const std::string& name) const {
  if (!is_open() || !OneName(name)) return EntryKind::kNone;
  // The attributes are those of the entry itself, so a link shows as kLink whatever it leads to.
  return KindOf(GetFileAttributesW(Wide(path_ + "\\" + name).c_str()));
}

HeldFolder HeldFolder::OpenBelow(const std::string& name, std::string* reason) const {
  HeldFolder folder;
  folder.path_ = path_ + "\\" + name;
  if (!is_open() || !OneName(name)) {
    *reason = ErrorText(ERROR_INVALID_NAME);
    return folder;
  }
  ScopedHandle handle(OpenFolder(Wide(folder.path_)));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle.get() == INVALID_HANDLE_VALUE || handle.get() == nullptr) {
    *reason = ErrorText(GetLastError());
    return folder;
  }
  // Asked of the open handle, not of the name, so the answer is about the very entry that is held
  // from here on.
  if (!GetFileInformationByHandle(handle.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *reason = "it is a link";
    return folder;
  }
  // release() passes the ownership on; otherwise the ScopedHandle would close the handle on
  // return.
  folder.handle_ = FromHandle(handle.release());
  return folder;
}

bool HeldFolder::MakeBelow(const std::string& name, std::string* reason) const {
  if (!is_open() || !OneName(name)) {
    *reason = ErrorText(ERROR_INVALID_NAME);
    return false;
  }
  // Unlike MakePath(), a name that already exists is a failure here: true means that this call
  // made the folder.
  if (CreateDirectoryW(Wide(path_ + "\\" + name).c_str(), nullptr) != 0) return true;
  *reason = ErrorText(GetLastError());
  return false;
}

// Plain files go to `files`; folders, links and devices go to `others`. Both are sorted by their
// UTF-8 bytes, so the result does not depend on the order in which the file system lists them.
bool HeldFolder::List(std::vector<std::string>* files, std::vector<std::string>* others, std::string* reason) const {
  files->clear();
  others->clear();
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Wide(path_ + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    *reason = ErrorText(GetLastError());
    return false;
  }
  do {
    const std::string name = Utf8(data.cFileName, wcslen(data.cFileName));
    if (name == "." || name == "..") continue;
    (KindOf(data.dwFileAttributes) == EntryKind::kFile ? files : others)->push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(files->begin(), files->end());
  std::sort(others->begin(), others->end());
  return true;
}

bool HeldFolder::Read(const std::string& name, std::string* bytes, std::string* reason) const {
  if (Kind(name) != EntryKind::kFile) {
    *reason = Kind(name) == EntryKind::kLink ? "it is a link" : "it is not a plain file";
    return false;
  }
  // A link put in place after the check above is opened itself, not followed. Sharing only reads
  // keeps writers out until the end, and makes the open fail while another program has the file
  // open for writing.
  ScopedHandle file(CreateFileW(Wide(path_ + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE || file.get() == nullptr) {
    *reason = ErrorText(GetLastError());
    return false;
  }
  bytes->clear();
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      *reason = ErrorText(GetLastError());
      return false;
    }
    // A successful read of no bytes is the end of the file: 150000 bytes come as 65536, 65536 and
    // 18928, then 0.
    if (got == 0) return true;
    bytes->append(buffer, got);
  }
}

// Creates the file and never touches one that exists, as CREATE_NEW fails on a taken name. On a
// later failure the partly written file is deleted, and `*disk_full` tells a lack of space from
// other reasons.
bool HeldFolder::WriteNew(const std::string& name, std::string_view bytes, std::string* reason, bool* disk_full) const {
  *disk_full = false;
  if (!is_open() || !OneName(name)) {
    *reason = ErrorText(ERROR_INVALID_NAME);
    return false;
  }
  const std::wstring path = Wide(path_ + "\\" + name);
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE || file.get() == nullptr) {
    *disk_full = DiskFull(GetLastError());
    *reason = ErrorText(GetLastError());
    return false;
  }
  DWORD error = 0;
  for (std::size_t done = 0; done < bytes.size() && error == 0;) {
    // At most 1 MiB goes out at a time, so the size always fits a DWORD: 2.5 MiB takes three
    // rounds when each write is taken whole.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD put = 0;
    // A write that takes nothing also ends the loop, which could otherwise go on forever; with no
    // error code set it counts as a full disk.
    if (!WriteFile(file.get(), bytes.data() + done, want, &put, nullptr) || put == 0)
      error = put == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError();
    done += put;
  }
  // Errors the system meets only when it puts cached data on the disk show up here, before success
  // is reported.
  if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
  // The file was opened without any sharing, so it has to be closed before DeleteFileW() can open
  // it by name. `error` already holds the code, which these calls could overwrite.
  file = ScopedHandle();
  if (error != 0) {
    DeleteFileW(path.c_str());
    *disk_full = DiskFull(error);
    *reason = ErrorText(error);
    return false;
  }
  return true;
}

bool HeldFolder::Rename(const std::string& from, const std::string& to, std::string* reason) const {
  if (!is_open() || !OneName(from) || !OneName(to)) {
    *reason = ErrorText(ERROR_INVALID_NAME);
    return false;
  }
  // No MOVEFILE_REPLACE_EXISTING: a name that is taken stays as it is.
  if (MoveFileExW(Wide(path_ + "\\" + from).c_str(), Wide(path_ + "\\" + to).c_str(), 0) != 0) return true;
  *reason = ErrorText(GetLastError());
  return false;
}

bool HeldFolder::RemoveFile(const std::string& name) const {
  const EntryKind kind = Kind(name);
  // kNone also covers a closed folder and a name that OneName() refuses, so neither needs a check
  // of its own.
  if (kind == EntryKind::kNone || kind == EntryKind::kFolder) return false;
  const std::wstring path = Wide(path_ + "\\" + name);
  // A link to a folder is removed as a folder, itself, never what it leads to.
  if ((GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0) return RemoveDirectoryW(path.c_str()) != 0;
  return DeleteFileW(path.c_str()) != 0;
}

bool HeldFolder::RemoveFolder(const std::string& name) const {
  if (Kind(name) != EntryKind::kFolder) return false;
  // The system removes only an empty folder; one with entries stays and gives false.
  return RemoveDirectoryW(Wide(path_ + "\\" + name).c_str()) != 0;
}

std::string EnvironmentText(std::string_view name) {
  const std::wstring wide_name = Wide(name);
  // This size counts the terminating zero, the length below does not: for "abc" they are 4 and 3.
  // A length that reaches the size means the value grew between the calls, and the result is
  // empty.
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::string();
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  if (length >= needed) return std::string();
  return Utf8(value.data(), length);
}

std::string FoundOnSearchPath(std::string_view name) {
  wchar_t found[MAX_PATH];
  // No extension is supplied, so `name` must carry its own, such as ".exe". A length of MAX_PATH
  // or more means the path did not fit `found`, which counts as not found.
  const DWORD length = SearchPathW(nullptr, Wide(name).c_str(), nullptr, MAX_PATH, found, nullptr);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return Utf8(found, length);
}

// Goes through the wide call, so folder names with characters outside the ANSI code page come
// through as UTF-8.
std::string CurrentDirText() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return std::string();
  std::wstring wide(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, wide.data());
  return Utf8(wide.data(), length);
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(GetCurrentProcessId()); }

}  // namespace vandrel
