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

OsFileError ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return OsFileError::kNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return OsFileError::kBadPath;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
      return OsFileError::kAccessDenied;
    default:
      return OsFileError::kOther;
  }
}

int OpenRetrying(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

OsFile OsFile::OpenToRead(const std::string& path, OsFileError* error) {
  // open() would take the name up to a byte 0, another file's name.
  if (path.find('\0') != std::string::npos) {
    *error = OsFileError::kBadPath;
    return OsFile();
  }
  // POSIX has no share modes: other programs are not kept out while the file
  // is open, unlike on Windows.
  const std::string native = posix::ResolvePath(path);
  // Only plain files are read, found so by the name (a link followed) before
  // the file is opened: reading a folder "succeeds" at open() on Linux, a
  // device such as /dev/zero never ends, and the open of a pipe or a socket
  // may wait for a writer for ever; Windows refuses them as well. A plain
  // file is opened without O_NONBLOCK, so that a lease or a lock another
  // program holds on it is waited for, as other programs wait.
  struct stat info;
  if (stat(native.c_str(), &info) != 0) {
    *error = ErrorFromErrno(errno);
    return OsFile();
  }
  if (!S_ISREG(info.st_mode)) {
    *error = OsFileError::kAccessDenied;
    return OsFile();
  }
  const int fd = OpenRetrying(native.c_str(), O_CLOEXEC | O_RDONLY);
  if (fd < 0) {
    *error = ErrorFromErrno(errno);
    return OsFile();
  }
  OsFile file(fd);  // closed by any early return below
  // Looked at again: the name may have been given to another entry since.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = OsFileError::kAccessDenied;
    return OsFile();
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
