/*
 * Gathers text in a fixed buffer, passes it on to a pending file in pieces and puts that file in
 * its place at the end. Write() calls Flush() when it finds the buffer full, and Close() flushes
 * the rest before placing the file. Errors from opening and from placing both become failures in
 * FailOpen().
 */
#include "text_files/text_file_writer.h"

#include <algorithm>
#include <utility>

#include "base/failure.h"
#include "platform/file_system.h"

namespace vandrel {

namespace {

[[noreturn]] void FailOpen(OsFileError error) {
  switch (error) {
    case OsFileError::kNotFound:
      Fail("EInOutError", "File not found");
    case OsFileError::kBadPath:
      Fail("EInOutError", "Invalid filename");
    case OsFileError::kDiskFull:
      Fail("EInOutError", "Disk Full");
    default:
      Fail("EInOutError", "Access denied");
  }
}

}  // namespace

TextFileWriter TextFileWriter::OpenNew(const std::string& path) {
  // Found as the tool finds what it reads: an old file in another letter
  // case is the one replaced, not left beside the new one.
  const std::string found = FoundPath(path);
  OutputFolder folder = OutputFolder::OfFile(found);
  OsFileError error;
  PendingFile file = folder.Create(found, &error);
  if (!file.is_open()) FailOpen(error);
  return TextFileWriter(std::move(file));
}

void TextFileWriter::Write(std::string_view text) {
  while (!text.empty()) {
    // A full buffer is emptied only when more text comes: 300 bytes into an empty one send 256 and
    // leave 44 waiting.
    if (used_ == sizeof buffer_) Flush();
    std::size_t take = std::min(text.size(), sizeof buffer_ - used_);
    std::copy_n(text.data(), take, buffer_ + used_);
    used_ += take;
    text.remove_prefix(take);
  }
}

void TextFileWriter::EndLine() { Write("\r\n"); }

void TextFileWriter::Flush() {
  if (used_ == 0) return;
  OsFileError error = file_.Write(buffer_, used_);
  // Reset before the check, so that a later call does not send a failed write's bytes again.
  used_ = 0;
  if (error != OsFileError::kNone) Fail("EInOutError", "Disk Full");
}

void TextFileWriter::Close() {
  Flush();
  Placed placed;
  if (const OsFileError error = file_.Place(&placed); error != OsFileError::kNone) FailOpen(error);
}

}  // namespace vandrel
