/*
 * Holds a folder open by its descriptor and does the listing, reading, writing, renaming and
 * removing relative to that descriptor, so the work stays in the folder first opened even if its
 * path is later renamed or replaced. Open() gets the descriptor from a path and OpenBelow() from a
 * folder already held; the other members take a single entry name, which OneName() vets directly
 * or by way of Kind(). Failures come back as false or as a folder without a handle, mostly with a
 * reason in words. A few process and environment queries stand at the end.
 */
#include "platform/held_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/file_system.h"
#include "platform/posix/program_lookup.h"
#include "platform/posix/scoped_fd.h"

namespace vandrel {

namespace {

using posix::OpenAt;
using posix::ScopedFd;

int Fd(long long handle) { return static_cast<int>(handle); }

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// A slash or ".." would let an *at() call reach outside the held folder, and a zero byte would cut
// the name short at c_str().
bool OneName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Opens `path`, making each missing part on the way when `make`. The parts
// already there are followed as the system follows them (the user's own
// links to where they keep things); each part made is made by us and
// opened from its parent.
int OpenPath(const std::string& path, bool make, int* error) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    *error = EINVAL;
    return -1;
  }
  int fd = OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY);
  // Only a missing part leads to making. On success *error holds a leftover errno, so it means
  // something only with a negative result.
  if (fd >= 0 || !make || errno != ENOENT) {
    *error = errno;
    return fd;
  }
  // "a/b" splits into "a" and "b", "b" into "." and "b", "/b" into "/" and "b". A missing "a/"
  // leaves an empty name, which is refused.
  const std::size_t last = path.find_last_of('/');
  const std::string parent_path = last == std::string::npos ? "." : last == 0 ? "/" : path.substr(0, last);
  const std::string name = last == std::string::npos ? path : path.substr(last + 1);
  if (!OneName(name)) {
    *error = EINVAL;
    return -1;
  }
  // With only "a" there, "a/b/c" recurses to "a/b" and then to "a", which opens; "b" and "c" are
  // then made on the way back.
  const ScopedFd parent(OpenPath(parent_path, true, error));
  if (parent.get() < 0) return -1;
  // EEXIST is no failure: another process may have made the folder meanwhile. If a link stands
  // there instead, O_NOFOLLOW below refuses it.
  if (mkdirat(parent.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = errno;
    return -1;
  }
  fd = OpenAt(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  *error = errno;
  return fd;
}

}  // namespace

void HeldFolder::Close() {
  if (handle_ >= 0) close(Fd(handle_));
  // With the handle reset, a second Close() does nothing.
  handle_ = -1;
}

HeldFolder HeldFolder::Open(const std::string& path, bool make, std::string* reason) {
  HeldFolder folder;
  folder.path_ = path;
  int error = 0;
  const int fd = OpenPath(path, make, &error);
  if (fd < 0) {
    *reason = ErrnoText(error);
    return folder;
  }
  folder.handle_ = fd;
  return folder;
}

// A link is reported as a link, whatever it leads to. kNone also stands for a closed folder, a
// refused name or a failed query.
EntryKind HeldFolder::Kind(const std::string& name) const {
  struct stat info;
  if (!is_open() || !OneName(name) || fstatat(Fd(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return EntryKind::kNone;
  if (S_ISLNK(info.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(info.st_mode)) return EntryKind::kFolder;
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

HeldFolder HeldFolder::OpenBelow(const std::string& name, std::string* reason) const {
  HeldFolder folder;
  folder.path_ = JoinPath(path_, name);
  if (!is_open() || !OneName(name)) {
    *reason = ErrnoText(EINVAL);
    return folder;
  }
  const int fd = OpenAt(Fd(handle_), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    *reason = errno == ELOOP ? "it is a link" : ErrnoText(errno);
    return folder;
  }
  folder.handle_ = fd;
  return folder;
}

bool HeldFolder::MakeBelow(const std::string& name, std::string* reason) const {
  if (!is_open() || !OneName(name)) {
    *reason = ErrnoText(EINVAL);
    return false;
  }
  if (mkdirat(Fd(handle_), name.c_str(), 0777) == 0) return true;
  *reason = ErrnoText(errno);
  return false;
}

bool HeldFolder::List(std::vector<std::string>* files, std::vector<std::string>* others, std::string* reason) const {
  files->clear();
  others->clear();
  // Opening "." anew gives the listing a read position of its own, and closedir() can close it
  // while handle_ stays open.
  const int own = is_open() ? OpenAt(Fd(handle_), ".", O_RDONLY | O_DIRECTORY) : -1;
  if (own < 0) {
    *reason = ErrnoText(is_open() ? errno : EBADF);
    return false;
  }
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    *reason = ErrnoText(errno);
    // fdopendir() takes over the descriptor only when it succeeds.
    close(own);
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Links, folders and entries that vanished since readdir() all go to `others`.
    if (name == "." || name == "..") continue;
    (Kind(name) == EntryKind::kFile ? files : others)->push_back(name);
  }
  closedir(dir);
  std::sort(files->begin(), files->end());
  std::sort(others->begin(), others->end());
  return true;
}

bool HeldFolder::Read(const std::string& name, std::string* bytes, std::string* reason) const {
  if (Kind(name) != EntryKind::kFile) {
    *reason = Kind(name) == EntryKind::kLink ? "it is a link" : "it is not a plain file";
    return false;
  }
  // O_NONBLOCK: a pipe put in its place meanwhile does not keep us waiting.
  const ScopedFd fd(OpenAt(Fd(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  // The entry may have been replaced since Kind() looked, so the opened file itself is asked.
  struct stat info;
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *reason = fd.get() < 0 ? ErrnoText(errno) : "it is not a plain file";
    return false;
  }
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *reason = ErrnoText(errno);
      return false;
    }
    if (got == 0) return true;
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
}

bool HeldFolder::WriteNew(const std::string& name, std::string_view bytes, std::string* reason, bool* disk_full) const {
  *disk_full = false;
  if (!is_open() || !OneName(name)) {
    *reason = ErrnoText(EINVAL);
    return false;
  }
  // O_EXCL makes an existing name fail, so nothing already there is overwritten or removed by the
  // clean-up below.
  ScopedFd fd(OpenAt(Fd(handle_), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
  if (fd.get() < 0) {
    *disk_full = errno == ENOSPC || errno == EDQUOT;
    *reason = ErrnoText(errno);
    return false;
  }
  int error = 0;
  // write() may take less than asked: of 100 bytes with 60 taken, the next turn offers 40 from
  // offset 60.
  for (std::size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t put = write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that takes nothing counts as a full disk; trying again could loop forever.
      error = put < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  // The data stored for sure before the install is renamed into place.
  if (error == 0 && fsync(fd.get()) != 0) error = errno;
  // release() keeps the destructor from closing the descriptor again. Some file systems report a
  // failed write only at close.
  if (close(fd.release()) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlinkat(Fd(handle_), name.c_str(), 0);
    *disk_full = error == ENOSPC || error == EDQUOT;
    *reason = ErrnoText(error);
    return false;
  }
  return true;
}

bool HeldFolder::Rename(const std::string& from, const std::string& to, std::string* reason) const {
  if (!is_open() || !OneName(from) || !OneName(to)) {
    *reason = ErrnoText(EINVAL);
    return false;
  }
  // renameat() would silently replace an existing file.
  if (Kind(to) != EntryKind::kNone) {
    *reason = ErrnoText(EEXIST);
    return false;
  }
  if (renameat(Fd(handle_), from.c_str(), Fd(handle_), to.c_str()) == 0) return true;
  *reason = ErrnoText(errno);
  return false;
}

bool HeldFolder::RemoveFile(const std::string& name) const {
  const EntryKind kind = Kind(name);
  // A link passes this test, and unlinkat() removes the link itself, not its target.
  if (kind == EntryKind::kNone || kind == EntryKind::kFolder) return false;
  return unlinkat(Fd(handle_), name.c_str(), 0) == 0;
}

bool HeldFolder::RemoveFolder(const std::string& name) const {
  if (Kind(name) != EntryKind::kFolder) return false;
  // AT_REMOVEDIR removes only an empty folder.
  return unlinkat(Fd(handle_), name.c_str(), AT_REMOVEDIR) == 0;
}

std::string EnvironmentText(std::string_view name) {
  // A string_view need not end in a zero byte, hence the copy. Unset and empty variables both give
  // an empty string.
  const char* value = getenv(std::string(name).c_str());
  return value != nullptr ? value : std::string();
}

std::string FoundOnSearchPath(std::string_view name) {
  return posix::FindProgram(std::string(name), posix::ProcessLookupEnvironment().path).file;
}

std::string CurrentDirText() { return CurrentDir(); }

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace vandrel
