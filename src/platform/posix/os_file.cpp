#include "platform/os_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/posix/native_path.h"

namespace vandrel {

namespace {

OsFileError ErrorFromErrno(int error, OsFile::Mode mode) {
  switch (error) {
    case ENOENT:
      // For an existing file the name is missing; when creating, a folder on
      // the way is.
      return mode == OsFile::Mode::kCreate ? OsFileError::kBadPath : OsFileError::kNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return OsFileError::kBadPath;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return OsFileError::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return OsFileError::kDiskFull;
    default:
      return OsFileError::kOther;
  }
}

int OpenRetrying(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A plain file that none of its write permission bits allows to be written:
// what Windows calls read-only. Its owner, and root, could still open it for
// writing; the tool treats it as Windows does and leaves it alone.
bool IsReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Opens the file to be written: an existing one without emptying it, so that
// it can be looked at first, else a new one. A symbolic link in the file's
// own place is never followed (a link there would lead the write to a file
// anywhere). Only a plain file is opened, so that a named pipe without a
// reader cannot hold the open for ever; no O_NONBLOCK, so that a lease
// another program holds on a plain file is waited for.
int OpenForWriting(const std::string& native, int flags, bool create, bool* created) {
  flags |= O_WRONLY | O_NOFOLLOW;
  *created = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat info;
    if (lstat(native.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode)) {
        errno = S_ISLNK(info.st_mode) ? ELOOP : EACCES;
        return -1;
      }
      const int fd = OpenRetrying(native.c_str(), flags);
      if (fd >= 0 || errno != ENOENT || !create) return fd;
    } else if (errno != ENOENT || !create) {
      return -1;
    }
    const int made = OpenRetrying(native.c_str(), flags | O_CREAT | O_EXCL);
    if (made >= 0) *created = true;
    // Made by another program in between: look at it as an existing file.
    if (made >= 0 || errno != EEXIST) return made;
  }
  return -1;
}

// Opens a file to be read: only a plain file, found so by its name (a link
// followed) before it is opened, so that a pipe without a writer or a
// device is refused without waiting, and a plain file is opened without
// O_NONBLOCK: a lease another program holds on it is waited for.
int OpenForReading(const std::string& native) {
  struct stat info;
  if (stat(native.c_str(), &info) != 0) return -1;
  if (!S_ISREG(info.st_mode)) {
    errno = EACCES;
    return -1;
  }
  return OpenRetrying(native.c_str(), O_CLOEXEC | O_RDONLY);
}

}  // namespace

OsFile OsFile::Open(const std::string& path, Mode mode, OsFileError* error, NameMatch match) {
  // open() would take the name up to a byte 0, another file's name.
  if (path.find('\0') != std::string::npos) {
    *error = OsFileError::kBadPath;
    return OsFile();
  }
  // POSIX has no share modes: other programs are not kept out while the file
  // is open, unlike on Windows.
  const std::string native = posix::ResolvePath(path, match);
  int fd;
  bool created = false;
  if (mode == Mode::kReadExisting) {
    fd = OpenForReading(native);
  } else {
    fd = OpenForWriting(native, O_CLOEXEC | (mode == Mode::kAppendExisting ? O_APPEND : 0), mode == Mode::kCreate,
                        &created);
  }
  if (fd < 0) {
    // ELOOP here is the link in the file's own place that O_NOFOLLOW
    // refuses: a file that cannot be had, not a bad name.
    *error = errno == ELOOP && mode != Mode::kReadExisting ? OsFileError::kAccessDenied : ErrorFromErrno(errno, mode);
    return OsFile();
  }
  OsFile file(fd);  // closed by any early return below
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = ErrorFromErrno(errno, mode);
    return OsFile();
  }
  if (mode == Mode::kReadExisting) {
    // Only plain files are read. Reading a folder "succeeds" at open() on
    // Linux, a device such as /dev/zero never ends, and a pipe or a socket
    // may wait for a writer for ever; Windows refuses them as well. (Looked
    // at again here: the name may have been given to another entry since.)
    if (!S_ISREG(info.st_mode)) {
      *error = OsFileError::kAccessDenied;
      return OsFile();
    }
  } else if (!created) {
    if (IsReadOnlyFile(info)) {
      *error = OsFileError::kAccessDenied;
      return OsFile();
    }
    // Emptied only now that it is known to be a file that may be written.
    if (mode == Mode::kCreate && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) {
      *error = ErrorFromErrno(errno, mode);
      return OsFile();
    }
  }
  *error = OsFileError::kNone;
  return file;
}

bool OsFile::is_open() const { return handle_ >= 0; }

long long OsFile::Read(char* buffer, std::size_t size) {
  std::size_t total = 0;
  // Fill the request as far as the file allows, so that a short count means
  // the end of the file, as it does on Windows.
  while (total < size) {
    ssize_t got = read(static_cast<int>(handle_), buffer + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(total);
}

OsFileError OsFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(static_cast<int>(handle_), data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return OsFileError::kDiskFull;
    }
    if (put == 0) return OsFileError::kDiskFull;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return OsFileError::kNone;
}

OsFileError OsFile::WriteSpans(const Span* spans, std::size_t count) {
  // writev() takes at most IOV_MAX spans a call, and may take part of them.
  std::vector<iovec> pending;
  pending.reserve(std::min<std::size_t>(count, IOV_MAX));
  std::size_t next = 0;
  while (next < count || !pending.empty()) {
    while (next < count && pending.size() < static_cast<std::size_t>(IOV_MAX)) {
      if (spans[next].size > 0) pending.push_back(iovec{const_cast<char*>(spans[next].data), spans[next].size});
      ++next;
    }
    if (pending.empty()) break;
    ssize_t put = writev(static_cast<int>(handle_), pending.data(), static_cast<int>(pending.size()));
    if (put < 0) {
      if (errno == EINTR) continue;
      return OsFileError::kDiskFull;
    }
    if (put == 0) return OsFileError::kDiskFull;
    // Drop what went; a span taken in part keeps its rest.
    auto done = static_cast<std::size_t>(put);
    std::size_t first = 0;
    while (first < pending.size() && done >= pending[first].iov_len) done -= pending[first++].iov_len;
    if (first < pending.size()) {
      pending[first].iov_base = static_cast<char*>(pending[first].iov_base) + done;
      pending[first].iov_len -= done;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(first));
  }
  return OsFileError::kNone;
}

bool OsFile::Describe(FileIdentity* identity, std::uint64_t* size) const {
  struct stat info;
  // A device or a pipe has no size to tell.
  if (handle_ < 0 || fstat(static_cast<int>(handle_), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  *size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return true;
}

OsFileError OsFile::Close() {
  if (handle_ < 0) return OsFileError::kNone;
  int result = close(static_cast<int>(handle_));
  handle_ = -1;
  // close() reports a write that the file system could not store after all
  // (a full disk on a network file system, for one).
  return result == 0 || errno == EINTR ? OsFileError::kNone : OsFileError::kDiskFull;
}

}  // namespace vandrel
