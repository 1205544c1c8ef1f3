#include "text_files/line_list.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/failure.h"
#include "platform/os_file.h"
#include "base/text_kernels.h"

namespace vandrel {

namespace {

constexpr std::size_t kFirstReadSize = 1024;
constexpr std::size_t kFirstBufferSize = std::size_t{1} << 20;

}  // namespace

FileBytes FileBytes::Read(const std::string& path) {
  OsFileError error;
  OsFile file = OsFile::OpenToRead(path, &error);
  if (!file.is_open()) Fail("EFOpenError", "Unable to open file \"" + path + "\"");
  FileBytes bytes;
  if (!ReadOpen(file, &bytes)) Fail("EReadError", "Unable to read file \"" + path + "\"");
  return bytes;
}

std::optional<FileBytes> FileBytes::ReadIfAtMost(const std::string& path, std::uint64_t most, FileIdentity* identity) {
  OsFileError error;
  OsFile file = OsFile::OpenToRead(path, &error);
  std::uint64_t size = 0;
  if (!file.is_open() || !file.Describe(identity, &size) || size > most) return std::nullopt;
  FileBytes bytes;
  if (!ReadOpen(file, &bytes)) return std::nullopt;
  return bytes;
}

std::optional<FileBytes> FileBytes::ReadIfOpens(const std::string& path) {
  OsFileError error;
  OsFile file = OsFile::OpenToRead(path, &error);
  if (!file.is_open()) return std::nullopt;
  FileBytes bytes;
  if (!ReadOpen(file, &bytes)) return std::nullopt;
  return bytes;
}

bool FileBytes::ReadOpen(OsFile& file, FileBytes* read) {
  // Requests of 1 KiB, 2 KiB, 4 KiB and so on, until one comes back short.
  // The buffer starts large enough for most sources and doubles when a
  // request does not fit: memory that no read reaches is never touched, so
  // it costs nothing, and for large sizes realloc() can move the pages
  // instead of copying them.
  FileBytes& bytes = *read;
  std::size_t capacity = 0;
  std::size_t request = kFirstReadSize;
  for (;;) {
    if (bytes.size_ + request > capacity) {
      capacity = std::max({kFirstBufferSize, 2 * capacity, bytes.size_ + request});
      void* grown = std::realloc(bytes.data_.get(), capacity);
      if (grown == nullptr) throw std::bad_alloc();
      bytes.data_.release();
      bytes.data_.reset(static_cast<char*>(grown));
    }
    long long got = file.Read(bytes.data_.get() + bytes.size_, request);
    if (got < 0) return false;
    bytes.size_ += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < request) break;
    request *= 2;
  }
  return true;
}

bool LineSplitter::Next(std::string_view* line) {
  const std::size_t n = bytes_.size();
  if (position_ >= n) return false;
  const std::size_t end = FindLineEnd(bytes_, position_);
  *line = bytes_.substr(position_, end - position_);
  if (end == n) {
    position_ = n;
  } else {
    // CR LF is one line end; LF CR is two.
    position_ = end + ((bytes_[end] == '\r' && end + 1 < n && bytes_[end + 1] == '\n') ? 2 : 1);
  }
  return true;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  LineSplitter splitter(bytes);
  std::string_view line;
  while (splitter.Next(&line)) lines.emplace_back(line);
  return lines;
}

void LineList::load(const std::string& path) {
  const FileBytes bytes = FileBytes::Read(path);
  lines_ = SplitLines(bytes.view());
}

}  // namespace vandrel
