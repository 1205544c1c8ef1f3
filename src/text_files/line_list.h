// A text file held as an ordered list of lines (byte strings), indexed from 0.
// Lines stay in file order; duplicates and empty lines remain. (The writing
// of lines, CR LF after each, is rewrite/line_sink.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_file.h"

namespace vandrel {

class LineList {
 public:
  // Replaces the content with the lines of the file. A line ends at CR, LF or
  // CR LF; bytes after the last line end form a last line only when there are
  // any. Fails with EFOpenError when the file cannot be opened, EReadError
  // when reading it fails.
  void load(const std::string& path);

  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Splits file bytes into lines by the rules of LineList::load.
std::vector<std::string> SplitLines(std::string_view bytes);

// The bytes of a file, read the way LineList::load reads them (requests of
// 1 KiB, 2 KiB, 4 KiB and so on until one comes back short), straight into
// one buffer: for a caller that walks the lines without keeping a copy.
class FileBytes {
 public:
  // Fails as LineList::load does: EFOpenError, EReadError.
  static FileBytes Read(const std::string& path);
  // The same for a file of at most `most` bytes, with its identity into
  // `*identity`, for a reader that may leave a file to another: nothing
  // when the file cannot be opened or read, is larger, or its size or
  // identity is not known (then it is left unread).
  static std::optional<FileBytes> ReadIfAtMost(const std::string& path, std::uint64_t most, FileIdentity* identity);
  // Read() without a failure: nothing when the file cannot be opened or a
  // read fails.
  static std::optional<FileBytes> ReadIfOpens(const std::string& path);

  std::string_view view() const { return {data_.get(), size_}; }

 private:
  // Reads the rest of `file` into `*bytes`; false when a read fails.
  static bool ReadOpen(OsFile& file, FileBytes* bytes);

  struct Free {
    void operator()(char* data) const { std::free(data); }
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
};

// The lines of file bytes by the rules of LineList::load, one at a time, as
// views into the bytes.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view bytes) : bytes_(bytes) {}

  // Sets `*line` to the next line; false when there is none left.
  bool Next(std::string_view* line);

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace vandrel
