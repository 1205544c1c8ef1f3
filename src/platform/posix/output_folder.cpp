#include "platform/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "platform/posix/native_path.h"
#include "platform/posix/scoped_fd.h"

namespace vandrel {

namespace {

using posix::OpenAt;
using posix::ScopedFd;

int Fd(long long handle) { return static_cast<int>(handle); }

OsFileError ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
      return OsFileError::kBadPath;
    case ENOSPC:
    case EDQUOT:
      return OsFileError::kDiskFull;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case ELOOP:  // a link where O_NOFOLLOW allows none
    case EEXIST:
      return OsFileError::kAccessDenied;
    default:
      return OsFileError::kOther;
  }
}

FileIdentity IdentityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// A plain file that none of its write permission bits allows to be written:
// what Windows calls read-only. Its owner, and root, could still write or
// replace it; the tool treats it as Windows does and leaves it alone.
bool IsReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A folder below `folder`, never through a link.
int OpenFolderAt(int folder, const std::string& name) {
  return OpenAt(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

// The names in the folder open as `folder` ("." and ".." left out); false
// when it cannot be read. The listing reads a handle of its own.
bool ListAt(int folder, std::vector<std::string>* names) {
  const int own = OpenAt(folder, ".", O_RDONLY | O_DIRECTORY);
  if (own < 0) return false;
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    close(own);
    return false;
  }
  names->clear();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  closedir(dir);
  return true;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case, the
// first in byte order when there are several, as posix::ResolvePath finds
// it.
std::optional<std::string> CaseTwinAt(int folder, const std::string& name) {
  std::vector<std::string> names;
  if (!ListAt(folder, &names)) return std::nullopt;
  const std::string folded = LowerAscii(name);
  std::optional<std::string> best;
  for (const std::string& candidate : names)
    if (LowerAscii(candidate) == folded && (!best || candidate < *best)) best = candidate;
  return best;
}

// A name that no one else is likely to have chosen, for a file written in
// the place of another until it is renamed over it.
std::string TemporaryName() {
  static const std::string stem = TemporaryStem(static_cast<std::uint64_t>(getpid()));
  static std::atomic<unsigned long> next{0};
  return stem + std::to_string(next++);
}

// The old file is copied in pieces of this size.
constexpr std::size_t kOldPiece = std::size_t{64} << 10;

}  // namespace

void PendingFile::Discard() {
  old_.Close();
  if (folder_ < 0) return;
  // A new file of this name is removed only while the name is still the
  // file written: another program may have put its own there meanwhile.
  struct stat own;
  struct stat named;
  const bool same = file_.is_open() && fstat(Fd(file_.handle_), &own) == 0 &&
                    fstatat(Fd(folder_), written_name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    IdentityOf(own) == IdentityOf(named);
  file_.Close();
  if (same || written_name_ != place_name_) unlinkat(Fd(folder_), written_name_.c_str(), 0);
  close(Fd(folder_));
  folder_ = -1;
}

OsFileError PendingFile::WriteFromOld() {
  // The bytes that were the same, from the old file, which is let go then.
  OsFile old = std::move(old_);
  int fd = -1;
  std::string temporary;
  for (int tries = 0; tries < 100 && fd < 0; ++tries) {
    temporary = TemporaryName();
    fd = OpenAt(Fd(folder_), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return ErrorFromErrno(errno);
  }
  if (fd < 0) return OsFileError::kAccessDenied;
  file_ = OsFile(fd);
  written_name_ = temporary;
  if (!old_room_) old_room_ = std::make_unique_for_overwrite<char[]>(kOldPiece);
  for (std::uint64_t copied = 0; copied < matched_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kOldPiece, matched_ - copied));
    ssize_t got;
    do {
      got = pread(Fd(old.handle_), old_room_.get(), want, static_cast<off_t>(copied));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return OsFileError::kOther;
    if (const OsFileError error = file_.Write(old_room_.get(), static_cast<std::size_t>(got)); error != OsFileError::kNone)
      return error;
    copied += static_cast<std::uint64_t>(got);
  }
  return OsFileError::kNone;
}

bool PendingFile::KeepOld(Placed* placed) {
  struct stat own;
  struct stat named;
  if (fstat(Fd(old_.handle_), &own) != 0 || static_cast<std::uint64_t>(own.st_size) != matched_ ||
      own.st_nlink != 1 || fstatat(Fd(folder_), place_name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      IdentityOf(own) != IdentityOf(named) || !S_ISREG(named.st_mode) || IsReadOnlyFile(named))
    return false;
  // Saved now, as a file written afresh would be: a compiler that goes by
  // the times of its sources sees it so.
  if (futimens(Fd(old_.handle_), nullptr) != 0) return false;
  placed->written_known = placed->replaced_known = true;
  placed->written = placed->replaced = IdentityOf(own);
  return true;
}

OsFileError PendingFile::Place(Placed* placed) {
  *placed = Placed();
  if (old_.is_open()) {
    if (folder_ >= 0 && KeepOld(placed)) {
      Discard();
      return OsFileError::kNone;
    }
    *placed = Placed();
    if (const OsFileError error = WriteFromOld(); error != OsFileError::kNone) {
      Discard();
      return error;
    }
  }
  if (folder_ < 0) return OsFileError::kOther;
  // The file written, as the system tells it: one look serves the caller
  // and the checks below.
  struct stat own;
  const bool own_known = fstat(Fd(file_.handle_), &own) == 0;
  placed->written_known = own_known && S_ISREG(own.st_mode);
  if (placed->written_known) placed->written = IdentityOf(own);
  if (const OsFileError closed = file_.Close(); closed != OsFileError::kNone) {
    // Closed already: the name is removed by the identity taken before.
    struct stat named;
    if (own_known && fstatat(Fd(folder_), written_name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        IdentityOf(own) == IdentityOf(named))
      unlinkat(Fd(folder_), written_name_.c_str(), 0);
    close(Fd(folder_));
    folder_ = -1;
    return closed;
  }
  OsFileError result = OsFileError::kNone;
  if (written_name_ != place_name_) {
    // What is in the place now decides, not what was there when the file
    // was opened: a link, a folder or a read-only file that has come since
    // stays. (rename() itself replaces a link and never follows it.)
    struct stat old;
    if (fstatat(Fd(folder_), place_name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(old.st_mode) || IsReadOnlyFile(old)) result = OsFileError::kAccessDenied;
      placed->replaced_known = true;
      placed->replaced = IdentityOf(old);
    }
    if (result == OsFileError::kNone &&
        renameat(Fd(folder_), written_name_.c_str(), Fd(folder_), place_name_.c_str()) != 0)
      result = ErrorFromErrno(errno);
    if (result != OsFileError::kNone) unlinkat(Fd(folder_), written_name_.c_str(), 0);
  }
  close(Fd(folder_));
  folder_ = -1;
  return result;
}

OutputFolder OutputFolder::Open(const std::string& path) {
  OutputFolder folder;
  folder.path_ = path;
  if (path.find('\0') != std::string::npos) return folder;
  // The folder itself may be a link: followed here, this once.
  int fd;
  do {
    fd = open(posix::ResolvePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  folder.handle_ = fd < 0 ? -1 : fd;
  return folder;
}

void OutputFolder::Close() {
  if (handle_ >= 0) close(Fd(handle_));
  handle_ = -1;
}

namespace {

// The folder that holds the entry `rest` below `folder`, opened part by part
// with no link followed; a part missing as written is found ignoring case.
// `*name` is the entry's own name. Not open (and `*error` says why) when a
// part is missing, a link or no folder, or names the folder above.
ScopedFd OpenParent(int folder, const std::string& rest, std::string* name, OsFileError* error) {
  if (rest.find('\0') != std::string::npos) {
    *error = OsFileError::kBadPath;
    return ScopedFd();
  }
  const std::string native = posix::NativePath(rest);
  const std::size_t last = native.rfind('/');
  *name = last == std::string::npos ? native : native.substr(last + 1);
  // A handle of its own, which a pending file keeps; a duplicate, not an
  // open of ".", so that no name is looked up for it.
  ScopedFd parent(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (parent.get() < 0) {
    *error = ErrorFromErrno(errno);
    return ScopedFd();
  }
  std::size_t start = 0;
  while (last != std::string::npos && start <= last) {
    const std::size_t end = native.find('/', start);
    const std::string part = native.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      *error = OsFileError::kBadPath;
      return ScopedFd();
    }
    int next = OpenFolderAt(parent.get(), part);
    if (next < 0 && errno == ENOENT) {
      if (const std::optional<std::string> twin = CaseTwinAt(parent.get(), part)) next = OpenFolderAt(parent.get(), *twin);
    }
    if (next < 0) {
      *error = ErrorFromErrno(errno);
      return ScopedFd();
    }
    parent = ScopedFd(next);
  }
  if (name->empty() || *name == "." || *name == "..") {
    *error = OsFileError::kBadPath;
    return ScopedFd();
  }
  *error = OsFileError::kNone;
  return parent;
}

}  // namespace

PendingFile OutputFolder::Create(const std::string& path, OsFileError* error) {
  std::string rest;
  if (!is_open() || !Below(path, &rest)) {
    *error = OsFileError::kBadPath;
    return PendingFile();
  }
  std::string name;
  ScopedFd parent = OpenParent(Fd(handle_), rest, &name, error);
  if (parent.get() < 0) return PendingFile();
  constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A new name, as in a fresh output folder: the file is written there
    // at once. O_EXCL makes sure it is new (a link there is not followed
    // but found), and whatever is there is looked at next.
    const int fresh = OpenAt(parent.get(), name.c_str(), kNewFile, 0666);
    if (fresh >= 0) {
      *error = OsFileError::kNone;
      return PendingFile(OsFile(fresh), parent.release(), name, name);
    }
    if (errno != EEXIST) {
      *error = ErrorFromErrno(errno);
      return PendingFile();
    }
    struct stat old;
    if (fstatat(parent.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile: round again
      *error = ErrorFromErrno(errno);
      return PendingFile();
    }
    // Only a plain file that may be written is replaced; nothing is opened
    // in its place, so a pipe or a leased file does not keep us waiting.
    if (!S_ISREG(old.st_mode) || IsReadOnlyFile(old)) {
      *error = OsFileError::kAccessDenied;
      return PendingFile();
    }
    // A file of this name alone is read against the bytes written; the
    // open waits for nothing (a lease, say, sends us the temporary's way).
    if (old.st_nlink == 1) {
      const int fd = OpenAt(parent.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
      struct stat opened;
      if (fd >= 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && IdentityOf(opened) == IdentityOf(old)) {
        *error = OsFileError::kNone;
        return PendingFile::AgainstOld(OsFile(fd), parent.release(), name);
      }
      if (fd >= 0) close(fd);
    }
    for (int tries = 0; tries < 100; ++tries) {
      const std::string temporary = TemporaryName();
      const int fd = OpenAt(parent.get(), temporary.c_str(), kNewFile, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return PendingFile();
      }
      *error = OsFileError::kNone;
      return PendingFile(OsFile(fd), parent.release(), temporary, name);
    }
    break;
  }
  *error = OsFileError::kAccessDenied;
  return PendingFile();
}

bool OutputFolder::Identify(const std::string& path, FileIdentity* identity) const {
  std::string rest;
  if (!is_open() || !Below(path, &rest)) return false;
  std::string name;
  OsFileError error;
  const ScopedFd parent = OpenParent(Fd(handle_), rest, &name, &error);
  struct stat info;
  if (parent.get() < 0 || fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *identity = IdentityOf(info);
  return true;
}

namespace {

// unlink() happily removes a read-only file; Windows refuses, and so do we,
// so a file the user protected survives the clean-up on both systems.
bool DeleteAt(int folder, const std::string& name) {
  struct stat info;
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode)) return false;
  if (IsReadOnlyFile(info)) return false;
  return unlinkat(folder, name.c_str(), 0) == 0;
}

}  // namespace

bool OutputFolder::Delete(const std::string& path) const {
  std::string rest;
  if (!is_open() || !Below(path, &rest)) return false;
  std::string name;
  OsFileError error;
  const ScopedFd parent = OpenParent(Fd(handle_), rest, &name, &error);
  return parent.get() >= 0 && DeleteAt(parent.get(), name);
}

void OutputFolder::DeleteCaseTwins(const std::vector<std::string>& paths, const std::vector<FileIdentity>& spared) const {
  if (!is_open()) return;
  // By folder, told apart by identity (two spellings of a folder are one
  // folder): its handle, and the folded names of its paths with the names
  // as written.
  struct Folder {
    ScopedFd fd;
    std::map<std::string, std::set<std::string>> wanted;
  };
  std::map<std::pair<std::uint64_t, std::uint64_t>, Folder> folders;
  for (const std::string& path : paths) {
    std::string rest;
    std::string name;
    OsFileError error;
    if (!Below(path, &rest)) continue;
    ScopedFd parent = OpenParent(Fd(handle_), rest, &name, &error);
    struct stat info;
    if (parent.get() < 0 || fstat(parent.get(), &info) != 0) continue;
    Folder& folder = folders[{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}];
    if (folder.fd.get() < 0) folder.fd = std::move(parent);
    folder.wanted[LowerAscii(name)].insert(name);
  }
  std::vector<std::string> names;
  for (const auto& [key, folder] : folders) {
    if (!ListAt(folder.fd.get(), &names)) continue;
    for (const std::string& name : names) {
      const auto twins = folder.wanted.find(LowerAscii(name));
      if (twins == folder.wanted.end() || twins->second.count(name) != 0) continue;
      struct stat info;
      if (fstatat(folder.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
      const FileIdentity twin = IdentityOf(info);
      if (std::find(spared.begin(), spared.end(), twin) != spared.end()) continue;
      // Where the file system ignores letter case after all (a FAT volume),
      // the other spelling is the very file of the name as written.
      bool same = false;
      for (const std::string& wanted : twins->second) {
        struct stat own;
        if (fstatat(folder.fd.get(), wanted.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(own) == twin)
          same = true;
      }
      if (!same) DeleteAt(folder.fd.get(), name);
    }
  }
}

}  // namespace vandrel
