#include "platform/os_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/windows/win32_error.h"

namespace vandrel {

namespace windows {

OsFileError ErrorFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return OsFileError::kNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return OsFileError::kBadPath;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return OsFileError::kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return OsFileError::kDiskFull;
    default:
      return OsFileError::kOther;
  }
}

}  // namespace windows

using windows::ErrorFromWin32;

namespace {

// ReadFile and WriteFile take a 32-bit count; larger requests go in pieces.
constexpr std::size_t kMaxTransfer = 1u << 30;

HANDLE AsHandle(long long handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }

long long FromHandle(HANDLE handle) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(handle)); }

}  // namespace

// A closed OsFile holds -1, which is INVALID_HANDLE_VALUE as well.
static_assert(sizeof(HANDLE) <= sizeof(long long));

OsFile OsFile::OpenToRead(const std::string& path, OsFileError* error) {
  // CreateFileA would take the name up to a byte 0, another file's name.
  if (path.find('\0') != std::string::npos) {
    *error = OsFileError::kBadPath;
    return OsFile();
  }
  // A folder cannot be opened this way (that needs FILE_FLAG_BACKUP_SEMANTICS),
  // so reading one fails with access denied by itself.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, /*dwShareMode=*/0,
                              /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              /*hTemplateFile=*/nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = ErrorFromWin32(GetLastError());
    return OsFile();
  }
  // Owned from here on: an early return below closes it.
  OsFile file(FromHandle(handle));
  // Only files on a disk are read: a device (NUL, CON) or a pipe may never
  // end or may wait for a writer for ever.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    *error = OsFileError::kAccessDenied;
    return OsFile();
  }
  *error = OsFileError::kNone;
  return file;
}

bool OsFile::is_open() const { return AsHandle(handle_) != INVALID_HANDLE_VALUE; }

long long OsFile::Read(char* buffer, std::size_t size) {
  std::size_t total = 0;
  // Fill the request as far as the file allows, so that a short count means
  // the end of the file.
  while (total < size) {
    const DWORD want = static_cast<DWORD>(std::min(size - total, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), buffer + total, want, &got, /*lpOverlapped=*/nullptr)) return -1;
    if (got == 0) break;
    total += got;
  }
  return static_cast<long long>(total);
}

OsFileError OsFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min(size, kMaxTransfer));
    DWORD put = 0;
    // A disk file takes all of a write or reports why not; fewer bytes
    // means the room ran out.
    if (!WriteFile(AsHandle(handle_), data, want, &put, /*lpOverlapped=*/nullptr) || put != want)
      return OsFileError::kDiskFull;
    data += put;
    size -= put;
  }
  return OsFileError::kNone;
}

OsFileError OsFile::WriteSpans(const Span* spans, std::size_t count) {
  // WriteFileGather() serves only unbuffered files; the spans are joined
  // into blocks instead, and large ones go out from where they are.
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  std::vector<char> block;
  block.reserve(kBlock);
  for (std::size_t i = 0; i < count; ++i) {
    const Span& span = spans[i];
    if (block.size() + span.size > kBlock) {
      if (const OsFileError error = Write(block.data(), block.size()); error != OsFileError::kNone) return error;
      block.clear();
    }
    if (span.size >= kBlock) {
      if (const OsFileError error = Write(span.data, span.size); error != OsFileError::kNone) return error;
      continue;
    }
    block.insert(block.end(), span.data, span.data + span.size);
  }
  return Write(block.data(), block.size());
}

bool OsFile::Describe(FileIdentity* identity, std::uint64_t* size) const {
  BY_HANDLE_FILE_INFORMATION info;
  // A device or a pipe has no size to tell.
  if (!is_open() || GetFileType(AsHandle(handle_)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(AsHandle(handle_), &info))
    return false;
  *identity = FileIdentity{info.dwVolumeSerialNumber,
                           (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  *size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return true;
}

OsFileError OsFile::Close() {
  if (!is_open()) return OsFileError::kNone;
  const BOOL closed = CloseHandle(AsHandle(handle_));
  handle_ = -1;
  // Unlike close() on POSIX, CloseHandle reports no late write errors: data
  // the system could not take was refused by WriteFile already.
  return closed ? OsFileError::kNone : ErrorFromWin32(GetLastError());
}

}  // namespace vandrel
