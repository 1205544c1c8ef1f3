#include "platform/line_list.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/failure.h"
#include "platform/os_file.h"

namespace vandrel {

namespace {

constexpr std::size_t kFirstReadSize = 1024;
constexpr std::size_t kFirstBufferSize = std::size_t{1} << 20;
// The room for copied lines: large enough that the system sees few writes,
// small enough to stay cheap beside the file in memory.
constexpr std::size_t kWriteBlockSize = std::size_t{64} << 10;
// The spans gathered for one write. A run of unchanged lines shorter than
// kSmallestSpan bytes is copied instead: a span costs the system more than
// copying that many bytes.
constexpr std::size_t kMostSpans = 1024;
constexpr std::size_t kSmallestSpan = 64;
// The longest run of lines that a RecordedLines copies.
constexpr std::size_t kCopiedRun = 4096;

// Bytes that follow the last span where they lie make it longer.
void AppendSpan(std::vector<OsFile::Span>& spans, const char* data, std::size_t size) {
  if (!spans.empty() && spans.back().data + spans.back().size == data) {
    spans.back().size += size;
    return;
  }
  spans.push_back(OsFile::Span{data, size});
}

void CheckIndex(int i, int count) {
  if (i < 0 || i >= count) Fail("EStringListError", "List index (" + std::to_string(i) + ") out of bounds");
}

}  // namespace

FileBytes FileBytes::Read(const std::string& path) {
  OsFileError error;
  OsFile file = OsFile::Open(path, OsFile::Mode::kReadExisting, &error);
  if (!file.is_open()) Fail("EFOpenError", "Unable to open file \"" + path + "\"");
  return ReadOpen(file, path);
}

std::optional<FileBytes> FileBytes::ReadIfAtMost(const std::string& path, std::uint64_t most, FileIdentity* identity) {
  OsFileError error;
  OsFile file = OsFile::Open(path, OsFile::Mode::kReadExisting, &error);
  if (!file.is_open()) Fail("EFOpenError", "Unable to open file \"" + path + "\"");
  std::uint64_t size = 0;
  if (!file.Describe(identity, &size) || size > most) return std::nullopt;
  return ReadOpen(file, path);
}

FileBytes FileBytes::ReadOpen(OsFile& file, const std::string& path) {
  // Requests of 1 KiB, 2 KiB, 4 KiB and so on, until one comes back short.
  // The buffer starts large enough for most sources and doubles when a
  // request does not fit: memory that no read reaches is never touched, so
  // it costs nothing, and for large sizes realloc() can move the pages
  // instead of copying them.
  FileBytes bytes;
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
    if (got < 0) Fail("EReadError", "Unable to read file \"" + path + "\"");
    bytes.size_ += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < request) break;
    request *= 2;
  }
  return bytes;
}

std::size_t FindLineEnd(std::string_view bytes, std::size_t from) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time; the lowest byte that is CR or LF comes first.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = kOnes << 7;
    const auto ends_in = [&](std::size_t at) {
      std::uint64_t word;
      std::memcpy(&word, data + at, 8);
      const std::uint64_t cr = word ^ (kOnes * '\r');
      const std::uint64_t lf = word ^ (kOnes * '\n');
      return ((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs);
    };
    // 32 bytes a round, for long lines.
    for (; i + 32 <= size; i += 32) {
      const std::uint64_t hits[4] = {ends_in(i), ends_in(i + 8), ends_in(i + 16), ends_in(i + 24)};
      if ((hits[0] | hits[1] | hits[2] | hits[3]) == 0) continue;
      std::size_t k = 0;
      while (hits[k] == 0) ++k;
      return i + 8 * k + static_cast<std::size_t>(std::countr_zero(hits[k]) / 8);
    }
    for (; i + 8 <= size; i += 8) {
      const std::uint64_t hit = ends_in(i);
      if (hit != 0) return i + static_cast<std::size_t>(std::countr_zero(hit) / 8);
    }
  }
  for (; i < size; ++i)
    if (data[i] == '\r' || data[i] == '\n') return i;
  return size;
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

LineWriter::LineWriter(const std::string& path) {
  OsFileError error;
  // The file of exactly this name: the tool names its copies itself, and an
  // existing file in another letter case is not taken for one.
  file_ = OsFile::Open(path, OsFile::Mode::kCreate, &error, NameMatch::kExact);
  if (!file_.is_open()) Fail("EFCreateError", "Unable to create file \"" + path + "\"");
  block_ = std::make_unique_for_overwrite<char[]>(kWriteBlockSize);
  spans_.reserve(kMostSpans);
}

void LineWriter::WriteOut(const char* data, std::size_t size) {
  if (size > 0 && file_.Write(data, size) != OsFileError::kNone) Fail("EInOutError", "Disk Full");
}

void LineWriter::Flush() {
  if (!spans_.empty() && file_.WriteSpans(spans_.data(), spans_.size()) != OsFileError::kNone)
    Fail("EInOutError", "Disk Full");
  spans_.clear();
  used_ = 0;
}

void LineWriter::AddSpan(const char* data, std::size_t size) { AppendSpan(spans_, data, size); }

void LineWriter::Put(std::string_view line) {
  // Room for one more span, and for the line in the block: what is
  // gathered goes out first, before the block is filled from its start.
  if (spans_.size() == kMostSpans || line.size() + 2 > kWriteBlockSize - used_) {
    Flush();
    // A line longer than a block goes out from where it is.
    if (line.size() + 2 > kWriteBlockSize) {
      WriteOut(line.data(), line.size());
      line = {};
    }
  }
  char* at = block_.get() + used_;
  // An empty view may hold no pointer at all, which memcpy must not get.
  if (!line.empty()) std::memcpy(at, line.data(), line.size());
  at[line.size()] = '\r';
  at[line.size() + 1] = '\n';
  used_ += line.size() + 2;
  AddSpan(at, line.size() + 2);
}

void LineWriter::PutLines(std::string_view lines) {
  if (lines.empty()) return;
  if (spans_.size() == kMostSpans) Flush();
  // A few bytes are copied rather than given a span of their own.
  if (lines.size() <= kSmallestSpan && lines.size() <= kWriteBlockSize - used_) {
    char* at = block_.get() + used_;
    std::memcpy(at, lines.data(), lines.size());
    used_ += lines.size();
    AddSpan(at, lines.size());
    return;
  }
  AddSpan(lines.data(), lines.size());
}

void LineWriter::PutSpans(const OsFile::Span* spans, std::size_t count) {
  Flush();
  if (count > 0 && file_.WriteSpans(spans, count) != OsFileError::kNone) Fail("EInOutError", "Disk Full");
}

void LineWriter::Close() {
  Flush();
  if (file_.Close() != OsFileError::kNone) Fail("EInOutError", "Disk Full");
}

void RecordedLines::AddSpan(const char* data, std::size_t size) { AppendSpan(spans_, data, size); }

char* RecordedLines::Room(std::size_t size) {
  if (size > free_) {
    const std::size_t block = std::max(kWriteBlockSize, size);
    if (block > most_room_ - room_) throw Full{};
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
    room_ += block;
    next_ = blocks_.back().get();
    free_ = block;
  }
  char* at = next_;
  next_ += size;
  free_ -= size;
  return at;
}

void RecordedLines::Put(std::string_view line) {
  char* at = Room(line.size() + 2);
  if (!line.empty()) std::memcpy(at, line.data(), line.size());
  at[line.size()] = '\r';
  at[line.size() + 1] = '\n';
  AddSpan(at, line.size() + 2);
}

void RecordedLines::PutLines(std::string_view lines) {
  if (lines.empty()) return;
  // The lines are written by another thread than the one that records
  // them: copying a short run here spares that thread a span.
  if (lines.size() <= kCopiedRun) {
    char* at = Room(lines.size());
    std::memcpy(at, lines.data(), lines.size());
    AddSpan(at, lines.size());
    return;
  }
  AddSpan(lines.data(), lines.size());
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  LineSplitter splitter(bytes);
  std::string_view line;
  while (splitter.Next(&line)) lines.emplace_back(line);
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

void LineList::load(const std::string& path) {
  const FileBytes bytes = FileBytes::Read(path);
  lines_ = SplitLines(bytes.view());
}

void LineList::save(const std::string& path) const {
  LineWriter writer(path);
  for (const std::string& line : lines_) writer.Put(line);
  writer.Close();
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
