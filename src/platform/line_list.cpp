#include "platform/line_list.h"

#include <cstddef>

#include "platform/failure.h"
#include "platform/os_file.h"

namespace vandrel {

namespace {

constexpr std::size_t kFirstReadSize = 1024;

void CheckIndex(int i, int count) {
  if (i < 0 || i >= count) Fail("EStringListError", "List index (" + std::to_string(i) + ") out of bounds");
}

std::string ReadWholeFile(const std::string& path) {
  OsFileError error;
  OsFile file = OsFile::Open(path, OsFile::Mode::kReadExisting, &error);
  if (!file.is_open()) Fail("EFOpenError", "Unable to open file \"" + path + "\"");
  // Requests of 1 KiB, 2 KiB, 4 KiB and so on, until one comes back short.
  std::string bytes;
  std::size_t request = kFirstReadSize;
  for (;;) {
    std::size_t start = bytes.size();
    bytes.resize(start + request);
    long long got = file.Read(bytes.data() + start, request);
    if (got < 0) Fail("EReadError", "Unable to read file \"" + path + "\"");
    bytes.resize(start + static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < request) break;
    request *= 2;
  }
  return bytes;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.emplace_back(bytes.substr(start, i - start));
    // CR LF is one line end; LF CR is two.
    i += (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < n) lines.emplace_back(bytes.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  for (const auto& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

void LineList::load(const std::string& path) { lines_ = SplitLines(ReadWholeFile(path)); }

void LineList::save(const std::string& path) const {
  OsFileError error;
  OsFile file = OsFile::Open(path, OsFile::Mode::kCreate, &error);
  if (!file.is_open()) Fail("EFCreateError", "Unable to create file \"" + path + "\"");
  const std::string bytes = JoinLines(lines_);
  if (file.Write(bytes.data(), bytes.size()) != OsFileError::kNone || file.Close() != OsFileError::kNone)
    Fail("EInOutError", "Disk Full");
}

const std::string& LineList::get(int i) const {
  CheckIndex(i, count());
  return lines_[static_cast<std::size_t>(i)];
}

void LineList::put(int i, std::string line) {
  CheckIndex(i, count());
  lines_[static_cast<std::size_t>(i)] = std::move(line);
}

}  // namespace vandrel
