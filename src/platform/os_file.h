// A file opened for reading or writing without sharing, owned by the object
// and closed when it goes. The thin layer over the system's file handles that
// the line lists, the copies and the text-file writer are built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_identity.h"

namespace vandrel {

enum class OsFileError {
  kNone,
  kNotFound,      // the file does not exist
  kBadPath,       // a folder on the way is missing, or the name is not valid
  kAccessDenied,  // no right, a folder in its place, or held by another program
  kDiskFull,      // no room, or the system took only part of a write
  kOther,
};

class OsFile {
 public:
  OsFile() = default;
  ~OsFile();
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

  // Opens the existing file `path` ("\" separators allowed everywhere,
  // letter case ignored as file_system.h describes) for reading, allowing
  // no other access while it is open. On failure the result is closed and
  // `*error` says why. Only plain files are read: a folder, a device, a pipe
  // or a socket is kAccessDenied, found by its name before it is opened, so
  // that nothing waits for it; a plain file that another program holds a
  // lease or a lock on is waited for, as other programs wait. (Files are
  // written through platform/output_folder.h.)
  static OsFile OpenToRead(const std::string& path, OsFileError* error);

  bool is_open() const;

  // Reads up to `size` bytes; the count read, 0 at the end of the file, or -1
  // when the read fails.
  long long Read(char* buffer, std::size_t size);

  // Writes all `size` bytes; kDiskFull when the system takes fewer.
  OsFileError Write(const char* data, std::size_t size);

  // Bytes somewhere in memory, one of several written one after the other.
  struct Span {
    const char* data;
    std::size_t size;
  };
  // Writes the spans' bytes in order, as one Write() of them joined would,
  // with as few calls to the system as it allows (one call gathers many
  // spans on POSIX; Windows joins them in blocks first).
  OsFileError WriteSpans(const Span* spans, std::size_t count);

  // The identity of the open file and its size in bytes; false when the
  // system does not tell them, or the file is a device or a pipe.
  bool Describe(FileIdentity* identity, std::uint64_t* size) const;

  // Closes the file; kDiskFull when the system reports that data written
  // earlier could not be stored.
  OsFileError Close();

 private:
  friend class OutputFolder;
  friend class PendingFile;

  explicit OsFile(long long handle) : handle_(handle) {}
  // A file descriptor on POSIX, a HANDLE on Windows; -1 when closed.
  long long handle_ = -1;
};

}  // namespace vandrel
