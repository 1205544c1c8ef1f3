// A folder that the caller reads from or writes into, opened once and held
// while it works (for --install: the compiled library, and the folder of
// installed units the compiler searches). Every entry below it is
// reached through that hold by its own name, one level at a time, and never
// through a link: a link below it is told as a link and left alone. (The
// folder itself may be reached through links the user made, followed that
// once, when it is opened.) On Windows the folders are held without
// FILE_SHARE_DELETE, so that nobody renames or replaces them meanwhile.
//
// Names are single entries, without a separator. On POSIX paths and names
// are the system's bytes; on Windows they are UTF-8, handed to the system as
// UTF-16, so that any name the file system holds reads right.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

enum class EntryKind {
  kNone,    // nothing of that name
  kFile,    // a plain file
  kFolder,  // a folder, not a link to one
  kLink,    // a symbolic link, a junction or another reparse point
  kOther,   // a device, a pipe, a socket
};

class HeldFolder {
 public:
  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // The folder `path`; with `make`, it and every folder missing on the way
  // are made first. Not open when that fails, with the system's words in
  // `*reason`.
  static HeldFolder Open(const std::string& path, bool make, std::string* reason);

  bool is_open() const { return handle_ != -1; }
  const std::string& path() const { return path_; }

  EntryKind Kind(const std::string& name) const;

  // The folder `name` below this one, never through a link.
  HeldFolder OpenBelow(const std::string& name, std::string* reason) const;

  // Makes the new folder `name`; false when the name is taken already.
  bool MakeBelow(const std::string& name, std::string* reason) const;

  // The names of the plain files in `*files` and of every other entry
  // (folders, links, the rest) in `*others`, sorted byte for byte.
  bool List(std::vector<std::string>* files, std::vector<std::string>* others, std::string* reason) const;

  // The bytes of the plain file `name`, never read through a link.
  bool Read(const std::string& name, std::string* bytes, std::string* reason) const;

  // Writes `bytes` as the new file `name` (a name that is taken is refused)
  // and makes sure they are stored; a file that cannot be written whole is
  // removed again. `*disk_full` tells when the volume had no room.
  bool WriteNew(const std::string& name, std::string_view bytes, std::string* reason, bool* disk_full) const;

  // Renames the entry `from` to `to` in this folder; `to` must not exist.
  bool Rename(const std::string& from, const std::string& to, std::string* reason) const;

  // Removes the plain file `name` (a link is removed itself, never what it
  // leads to); false for a folder or a missing name.
  bool RemoveFile(const std::string& name) const;

  // Removes the empty folder `name`; false when it holds anything or is a
  // link.
  bool RemoveFolder(const std::string& name) const;

 private:
  void Close();

  // A folder descriptor on POSIX, a HANDLE on Windows; -1 when not open.
  long long handle_ = -1;
  std::string path_;
};

// The value of the environment variable `name`: on Windows read as UTF-16
// and given as UTF-8, so that a folder's name in it reads right; on POSIX the
// bytes as they are. Empty when it is not set.
std::string EnvironmentText(std::string_view name);

// The path at which the system finds the program `name` on its search path,
// as it looks a program up (on POSIX as named, then, for a name ending in
// ".exe", without it); empty when it is not there.
std::string FoundOnSearchPath(std::string_view name);

// The current folder as text for the user: on Windows read as UTF-16 and
// given as UTF-8, so that no name is lost to the ANSI code page; on POSIX
// as CurrentDir() gives it.
std::string CurrentDirText();

// A number that tells this process from others, for names of its own.
unsigned long ProcessNumber();

}  // namespace vandrel
