// A text file written from its start through a 256-byte buffer; used for the
// notes file. Written afresh, never in place: under a temporary name in the
// file's folder, renamed over the old file when it is closed (see
// output_folder.h), so that a hard link to the old file keeps its bytes,
// and a failure leaves the old file as it was. Every failure is an
// EInOutError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/output_folder.h"

namespace vandrel {

class TextFileWriter {
 public:
  // Starts the file that is to replace the file `path` (or to be made
  // there). Fails with "Invalid filename" when the folder of the path cannot
  // be found, "Access denied" when the place cannot be had (a link, a
  // folder, a device, a read-only file).
  static TextFileWriter OpenNew(const std::string& path);

  void Write(std::string_view text);
  void EndLine();  // CR LF
  // Hand buffered bytes to the system; "Disk Full" when it takes fewer.
  void Flush();
  // Flushes, closes and puts the file in its place: "Disk Full" as Flush(),
  // "Access denied" when the place has been taken meanwhile by what is not
  // replaced. A writer that is not closed removes what it wrote.
  void Close();

 private:
  explicit TextFileWriter(PendingFile file) : file_(std::move(file)) {}

  PendingFile file_;
  char buffer_[256];
  std::size_t used_ = 0;
};

}  // namespace vandrel
