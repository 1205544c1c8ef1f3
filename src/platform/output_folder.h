// A folder the tool writes into, opened once and held while the run needs
// it: the output folder, and the current folder for the notes. Every copy,
// deletion, look-up and listing below it goes through the one handle, and
// every folder below it is opened from its parent with no link followed,
// so that a link, a renamed or a replaced folder cannot lead a write or a
// deletion elsewhere. (The folder itself may be a link the user made: it is
// followed that once, when it is opened.) On Windows the folders are held
// without FILE_SHARE_DELETE, so that nobody renames or replaces them
// meanwhile, and each is checked for a reparse point by its handle.
//
// Paths are the tool's own: the folder's path as it was opened, a separator
// ("\" or "/"), and the entry's name below it, formed as file_system.h
// says. Folders on the way are found ignoring letter case where the system
// tells it apart; the entry's own name is taken exactly as written.
//
// A file is never written in place: a new name is created afresh, and an
// existing plain file is replaced by a file written under a temporary name
// in the same folder and renamed over it, so that a hard link to the old
// file keeps the old bytes, and a failed write leaves the old file as it
// was. An old file that no other name shares is first read alongside what
// is written: while the bytes are the same nothing is written, and when
// all of them are (a run over the copies of the run before), the old file
// stays and only its time of change is set, with no temporary made; at the
// first byte that differs, the temporary is made, the bytes that were the
// same are copied into it from the old file, and the writing goes on there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_identity.h"
#include "platform/os_file.h"

namespace vandrel {

class OutputFolder;

// The temporary names are kTemporaryStem (fixed_names.h), the id of the
// process that writes them, a "-" and a number: .vandrel-tmp-4711-0. This
// is their start for the process `process_id`.
std::string TemporaryStem(std::uint64_t process_id);
// The id of the process that wrote the temporary `name`; none for a name
// that is not of that form.
std::optional<std::uint64_t> TemporaryOwner(std::string_view name);

// What a placed file is, and what it replaced.
struct Placed {
  bool written_known = false;  // false when the system does not tell it
  FileIdentity written;
  bool replaced_known = false;  // false too when there was no old file
  FileIdentity replaced;
};

// A file being written for its place in a folder, until Place() puts it
// there. One that is not placed is removed again when it goes (a temporary,
// or a new file under its own name).
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool is_open() const { return file_.is_open() || old_.is_open(); }

  // Write all `size` bytes, or the spans' bytes in order, as OsFile's own
  // do; kDiskFull when the system takes fewer.
  OsFileError Write(const char* data, std::size_t size);
  OsFileError WriteSpans(const OsFile::Span* spans, std::size_t count);

  // Closes the file and puts it in its place, over the old file if there is
  // one. kDiskFull when the system reports that data could not be stored,
  // kAccessDenied when the place has meanwhile been taken by what is not
  // replaced (a link, a folder, a read-only file); either way the old file
  // stays as it was. `*placed` tells which files these are.
  OsFileError Place(Placed* placed);

 private:
  friend class OutputFolder;

  PendingFile(OsFile file, long long folder, std::string written_name, std::string place_name)
      : file_(std::move(file)), folder_(folder), written_name_(std::move(written_name)),
        place_name_(std::move(place_name)) {}
  // A file to be read alongside: `old`, open for reading, is the file at
  // `place_name`, and the bytes are held against it.
  static PendingFile AgainstOld(OsFile old, long long folder, const std::string& place_name) {
    PendingFile file(OsFile(), folder, place_name, place_name);
    file.old_ = std::move(old);
    return file;
  }

  void Discard();
  // Whether the next `size` bytes of the old file are `data`; they are
  // counted in matched_ when they are.
  bool SameAsOld(const char* data, std::size_t size);
  // The temporary made, with the matched_ bytes of the old file copied
  // into it, and the old file let go; from then on the bytes are written.
  OsFileError WriteFromOld();
  // Whether the old file is still the one at the place, a plain file that
  // may be written with no other name, and holds matched_ bytes and no
  // more; then its time of change is set to now and it is `*placed`.
  bool KeepOld(Placed* placed);

  OsFile file_;
  // While the bytes are held against the old file: the old file, how many
  // of its bytes were the same as those written, and room to read it.
  OsFile old_;
  std::uint64_t matched_ = 0;
  std::unique_ptr<char[]> old_room_;
  // The folder that holds it (a handle of its own, or -1), the name it is
  // being written under and the name of its place (below that folder on
  // POSIX, as the system takes the paths on Windows); the two are the same
  // for a new file.
  long long folder_ = -1;
  std::string written_name_;
  std::string place_name_;
};

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();
  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // The folder `path`, opened when it is there (not open otherwise: then
  // nothing is found below it and nothing can be created there).
  static OutputFolder Open(const std::string& path);
  // The folder that holds the file `path`: its folder part, or the current
  // folder when it has none.
  static OutputFolder OfFile(const std::string& path);

  bool is_open() const { return handle_ != -1; }
  const std::string& path() const { return path_; }

  // Makes the folder when it is not open yet, and opens it; false when it
  // is still not open then (a plain file in its place, say), with the
  // system's reason in `*reason` when the folder could not be made.
  bool Make(std::string* reason);

  // Opens the file `path` for its place: no link, folder, device, pipe or
  // read-only file there is written or replaced (kAccessDenied), a folder
  // missing on the way or reached through a link is kBadPath or
  // kAccessDenied, and the open is refused with the same error when a file
  // the place is to be replaced with cannot be made.
  PendingFile Create(const std::string& path, OsFileError* error);

  // The identity of the entry `path` names, a link itself rather than what
  // it leads to; false when there is none or the system does not tell it.
  bool Identify(const std::string& path, FileIdentity* identity) const;

  // Deletes the file `path`; false for a missing or read-only file or a
  // folder. A link is deleted itself, never what it leads to.
  bool Delete(const std::string& path) const;

  // Where the system tells letter case apart: deletes, as Delete() does,
  // every plain file beside one of `paths` whose name differs from that
  // path's name in letter case only, unless its identity is in `spared`
  // (the file just written under the path's own name, say, which a file
  // system that ignores case may report under the old spelling). Each
  // folder is read once, at the call; none of them is reached through a
  // link. Where the system ignores letter case there are no such files.
  void DeleteCaseTwins(const std::vector<std::string>& paths, const std::vector<FileIdentity>& spared) const;

  // Deletes, as Delete() does, the temporaries that runs killed while they
  // wrote left in the folders of `paths`: the files named as TemporaryOwner()
  // reads, of a process that is not running on this machine. Those of a
  // running process, folders and links to elsewhere are left alone; no
  // folder is reached through a link.
  void DeleteLeftTemporaries(const std::vector<std::string>& paths) const;

 private:
  void Close();
  // The name of `path` below the folder; false when it is not below it.
  bool Below(const std::string& path, std::string* rest) const;

  // A folder handle on POSIX, a HANDLE on Windows; -1 when not open.
  long long handle_ = -1;
  std::string path_;
  bool current_ = false;  // the current folder: paths have no folder part
};

}  // namespace vandrel
