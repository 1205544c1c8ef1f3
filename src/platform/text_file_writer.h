// A text file written from its start through a 256-byte buffer; used for the
// notes file. Opened without sharing; every failure is an EInOutError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/os_file.h"

namespace vandrel {

class TextFileWriter {
 public:
  // Creates the file, or empties an existing one, closes it and opens it again
  // for appending at its (empty) end. Fails with "Invalid filename" when the
  // path cannot be found, "Access denied" when the file cannot be had, and
  // "File not found" when it vanished between the two openings.
  static TextFileWriter OpenNew(const std::string& path);

  void Write(std::string_view text);
  void EndLine();  // CR LF
  // Hand buffered bytes to the system; "Disk Full" when it takes fewer.
  void Flush();
  void Close();

 private:
  explicit TextFileWriter(OsFile file) : file_(std::move(file)) {}

  OsFile file_;
  char buffer_[256];
  std::size_t used_ = 0;
};

}  // namespace vandrel
