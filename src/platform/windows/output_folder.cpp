#include "platform/output_folder.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/scoped_handle.h"
#include "platform/windows/win32_error.h"

namespace vandrel {

namespace {

using windows::ErrorFromWin32;
using windows::ScopedHandle;

HANDLE AsHandle(long long handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }

long long FromHandle(HANDLE handle) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(handle)); }

// The folder of a file being created, for its PendingFile: the last of the
// parts held, let go of here; -1 when none below the output folder was.
long long HeldFolder(std::vector<ScopedHandle>& held) { return held.empty() ? -1 : FromHandle(held.back().release()); }

// A folder held open: with FILE_LIST_DIRECTORY, so that the handle takes
// part in the share checks, and without FILE_SHARE_DELETE, so that nobody
// renames, moves or deletes the folder while it is held. `own_place` opens
// a reparse point (a link, a junction) itself instead of what it leads to.
HANDLE OpenFolder(const std::string& path, bool own_place) {
  return CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                     /*dwShareMode=*/FILE_SHARE_READ | FILE_SHARE_WRITE, /*lpSecurityAttributes=*/nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (own_place ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                     /*hTemplateFile=*/nullptr);
}

// The entry itself, link or not, opened to be looked at: no access asked
// for, every sharing allowed, so that this open keeps nobody out and is not
// kept out by a program that holds the file without sharing.
HANDLE OpenToLookAt(const std::string& path) {
  return CreateFileA(path.c_str(), /*dwDesiredAccess=*/0,
                     /*dwShareMode=*/FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, /*hTemplateFile=*/nullptr);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// A file to be written afresh under `path`: nobody else may open it while
// it is written, and DELETE lets it be removed by its handle when it is not
// placed. FILE_FLAG_OPEN_REPARSE_POINT keeps a link made in between from
// being followed.
HANDLE CreateNew(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, /*dwShareMode=*/0, /*lpSecurityAttributes=*/nullptr,
                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, /*hTemplateFile=*/nullptr);
}

// What an existing entry is, from its own handle: only a plain file on a
// disk that may be written is replaced. False in `*there` when the name is
// free.
OsFileError LookAtOld(const std::string& path, bool* there, FileIdentity* identity) {
  *there = false;
  const ScopedHandle old(OpenToLookAt(path));
  if (!old.is_valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? OsFileError::kNone : ErrorFromWin32(error);
  }
  *there = true;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(old.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(old.get(), &info))
    return OsFileError::kAccessDenied;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    return OsFileError::kAccessDenied;
  *identity = IdentityOf(info);
  return OsFileError::kNone;
}

std::string TemporaryPath(const std::string& place) {
  static std::atomic<unsigned long> next{0};
  const std::size_t last = place.find_last_of("\\/");
  const std::string folder = last == std::string::npos ? std::string() : place.substr(0, last + 1);
  return folder + TemporaryStem(GetCurrentProcessId()) + std::to_string(next++);
}

// Removes the file open as `handle` by its handle, and closes it.
void DeleteByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// An old file to be read against the bytes written: while it is held,
// nobody else writes, renames or deletes it. FILE_WRITE_ATTRIBUTES sets its
// time of change when it stays.
HANDLE OpenOldToRead(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, /*dwShareMode=*/FILE_SHARE_READ,
                     /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, /*hTemplateFile=*/nullptr);
}

// The old file is copied in pieces of this size.
constexpr DWORD kOldPiece = DWORD{64} << 10;

}  // namespace

OsFileError PendingFile::WriteFromOld() {
  // The bytes that were the same, from the old file, which is let go then.
  OsFile old = std::move(old_);
  for (int tries = 0; tries < 100 && !file_.is_open(); ++tries) {
    const std::string temporary = TemporaryPath(place_name_);
    ScopedHandle made(CreateNew(temporary));
    if (!made.is_valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return ErrorFromWin32(GetLastError());
    }
    file_ = OsFile(FromHandle(made.release()));
    written_name_ = temporary;
  }
  if (!file_.is_open()) return OsFileError::kAccessDenied;
  if (!old_room_) old_room_ = std::make_unique_for_overwrite<char[]>(kOldPiece);
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(AsHandle(old.handle_), start, nullptr, FILE_BEGIN)) return OsFileError::kOther;
  for (std::uint64_t copied = 0; copied < matched_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kOldPiece, matched_ - copied));
    const long long got = old.Read(old_room_.get(), want);
    if (got <= 0) return OsFileError::kOther;
    if (const OsFileError error = file_.Write(old_room_.get(), static_cast<std::size_t>(got)); error != OsFileError::kNone)
      return error;
    copied += static_cast<std::uint64_t>(got);
  }
  return OsFileError::kNone;
}

bool PendingFile::KeepOld(Placed* placed) {
  // Held without sharing its writing or its deletion, the old file is
  // still the one at the place, and as it was.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(AsHandle(old_.handle_), &info) || info.nNumberOfLinks != 1 ||
      ((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow) != matched_)
    return false;
  // Saved now, as a file written afresh would be: a compiler that goes by
  // the times of its sources sees it so.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  if (!SetFileTime(AsHandle(old_.handle_), /*lpCreationTime=*/nullptr, /*lpLastAccessTime=*/nullptr, &now))
    return false;
  placed->written_known = placed->replaced_known = true;
  placed->written = placed->replaced = IdentityOf(info);
  return true;
}

void PendingFile::Discard() {
  old_.Close();
  if (file_.is_open()) DeleteByHandle(AsHandle(file_.handle_));
  file_.Close();
  if (folder_ != -1) CloseHandle(AsHandle(folder_));
  folder_ = -1;
}

OsFileError PendingFile::Place(Placed* placed) {
  *placed = Placed();
  if (old_.is_open()) {
    if (KeepOld(placed)) {
      Discard();
      return OsFileError::kNone;
    }
    *placed = Placed();
    if (const OsFileError error = WriteFromOld(); error != OsFileError::kNone) {
      Discard();
      return error;
    }
  }
  std::uint64_t size = 0;
  placed->written_known = file_.Describe(&placed->written, &size);
  if (!file_.is_open()) return OsFileError::kOther;
  OsFileError result = OsFileError::kNone;
  if (written_name_ != place_name_) {
    // What is in the place now decides, looked at by its own handle.
    bool there = false;
    result = LookAtOld(place_name_, &there, &placed->replaced);
    placed->replaced_known = there && result == OsFileError::kNone;
    if (result != OsFileError::kNone) DeleteByHandle(AsHandle(file_.handle_));
  }
  if (const OsFileError closed = file_.Close(); result == OsFileError::kNone && closed != OsFileError::kNone) {
    result = closed;
    DeleteFileA(written_name_.c_str());
  }
  if (result == OsFileError::kNone && written_name_ != place_name_ &&
      !MoveFileExA(written_name_.c_str(), place_name_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    result = ErrorFromWin32(GetLastError());
    DeleteFileA(written_name_.c_str());
  }
  if (folder_ != -1) CloseHandle(AsHandle(folder_));
  folder_ = -1;
  return result;
}

OutputFolder OutputFolder::Open(const std::string& path) {
  OutputFolder folder;
  folder.path_ = path;
  if (path.find('\0') != std::string::npos) return folder;
  // The folder itself may be a link or a junction: followed here, this once.
  ScopedHandle handle(OpenFolder(path, /*own_place=*/false));
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle.is_valid() || !GetFileInformationByHandle(handle.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return folder;
  folder.handle_ = FromHandle(handle.release());
  return folder;
}

void OutputFolder::Close() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
}

namespace {

// The folders below the output folder on the way to `rest`, each opened and
// held, checked by its handle: a reparse point (a link, a junction) or an
// entry that is no folder is refused. The path as the system takes it goes
// to `*path`. False, with `*error`, when a part is refused, missing or
// names the folder above.
bool HoldParts(const std::string& folder, const std::string& rest, std::vector<ScopedHandle>* held,
               std::string* path, OsFileError* error) {
  if (rest.find('\0') != std::string::npos) {
    *error = OsFileError::kBadPath;
    return false;
  }
  *path = folder;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = rest.find_first_of("\\/", start);
    const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == ".." || (end == std::string::npos && (part.empty() || part == "."))) {
      *error = OsFileError::kBadPath;
      return false;
    }
    if (!path->empty()) *path += '\\';
    *path += part;
    if (end == std::string::npos) break;
    start = end + 1;
    if (part.empty() || part == ".") continue;
    ScopedHandle handle(OpenFolder(*path, /*own_place=*/true));
    if (!handle.is_valid()) {
      *error = ErrorFromWin32(GetLastError());
      if (*error == OsFileError::kNotFound) *error = OsFileError::kBadPath;
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      *error = OsFileError::kAccessDenied;
      return false;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *error = OsFileError::kBadPath;
      return false;
    }
    held->push_back(std::move(handle));
  }
  *error = OsFileError::kNone;
  return true;
}

}  // namespace

PendingFile OutputFolder::Create(const std::string& path, OsFileError* error) {
  std::string rest;
  if (!is_open() || !Below(path, &rest)) {
    *error = OsFileError::kBadPath;
    return PendingFile();
  }
  std::vector<ScopedHandle> held;
  std::string place;
  if (!HoldParts(path_, rest, &held, &place, error)) return PendingFile();
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A new name is made at once: one look-up of it, no more.
    ScopedHandle made(CreateNew(place));
    if (made.is_valid()) {
      *error = OsFileError::kNone;
      return PendingFile(OsFile(FromHandle(made.release())), HeldFolder(held), place, place);
    }
    const DWORD failure = GetLastError();
    if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS && failure != ERROR_ACCESS_DENIED) {
      *error = ErrorFromWin32(failure);
      return PendingFile();
    }
    // The old file read against the bytes written, when it is a plain file
    // on a disk that nobody else holds open for writing and no other name
    // shares: then no temporary's name is looked up, which costs a read of
    // the whole folder where the system keeps no index of the names (Wine).
    // Its own handle tells what it is, with no look of its own.
    if (ScopedHandle held_old(OpenOldToRead(place)); held_old.is_valid()) {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileType(held_old.get()) == FILE_TYPE_DISK && GetFileInformationByHandle(held_old.get(), &info) &&
          info.nNumberOfLinks == 1 &&
          (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0) {
        *error = OsFileError::kNone;
        return PendingFile::AgainstOld(OsFile(FromHandle(held_old.release())), HeldFolder(held), place);
      }
    }
    bool there = false;
    FileIdentity old;
    if (const OsFileError looked = LookAtOld(place, &there, &old); looked != OsFileError::kNone) {
      *error = looked;
      return PendingFile();
    }
    if (!there) continue;  // gone meanwhile: try the new name again
    for (int tries = 0; tries < 100; ++tries) {
      const std::string temporary = TemporaryPath(place);
      ScopedHandle file(CreateNew(temporary));
      if (!file.is_valid()) {
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        *error = ErrorFromWin32(GetLastError());
        return PendingFile();
      }
      *error = OsFileError::kNone;
      return PendingFile(OsFile(FromHandle(file.release())), HeldFolder(held), temporary, place);
    }
    break;
  }
  *error = OsFileError::kAccessDenied;
  return PendingFile();
}

bool OutputFolder::Identify(const std::string& path, FileIdentity* identity) const {
  std::string rest;
  if (!is_open() || !Below(path, &rest)) return false;
  std::vector<ScopedHandle> held;
  std::string place;
  OsFileError error;
  if (!HoldParts(path_, rest, &held, &place, &error)) return false;
  const ScopedHandle entry(OpenToLookAt(place));
  BY_HANDLE_FILE_INFORMATION info;
  if (!entry.is_valid() || !GetFileInformationByHandle(entry.get(), &info)) return false;
  *identity = IdentityOf(info);
  return true;
}

// The system itself refuses read-only and in-use files and folders, and
// deletes a link itself, never what it leads to.
bool OutputFolder::Delete(const std::string& path) const {
  std::string rest;
  if (!is_open() || !Below(path, &rest)) return false;
  std::vector<ScopedHandle> held;
  std::string place;
  OsFileError error;
  if (!HoldParts(path_, rest, &held, &place, &error)) return false;
  return DeleteFileA(place.c_str()) != 0;
}

// The system's own names ignore letter case: a file has one name whatever
// the case it is written in, and no twin beside it.
void OutputFolder::DeleteCaseTwins(const std::vector<std::string>&, const std::vector<FileIdentity>&) const {}

}  // namespace vandrel
