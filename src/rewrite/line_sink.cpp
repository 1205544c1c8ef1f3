#include "rewrite/line_sink.h"

#include <algorithm>
#include <cstring>

#include "base/failure.h"

namespace vandrel {

namespace {

// The room for copied lines: large enough that the system sees few writes,
// small enough to stay cheap beside the file in memory.
constexpr std::size_t kWriteBlockSize = std::size_t{64} << 10;
static_assert(LineSink::kMostRoom + 2 == kWriteBlockSize, "a line that ReserveLine() takes fits one block");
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

}  // namespace

// The copy's own name, exactly: the tool names its copies itself, and a
// file beside it in another letter case is not taken for one.
LineWriter::LineWriter(OutputFolder& folder, const std::string& path) : path_(path) {
  OsFileError error;
  file_ = folder.Create(path, &error);
  if (!file_.is_open()) FailToCreate(path);
  block_ = std::make_unique_for_overwrite<char[]>(kWriteBlockSize);
  spans_.reserve(kMostSpans);
}

LineWriter::LineWriter(OutputFolder& folder, const std::string& path, OsFileError* error) : path_(path) {
  file_ = folder.Create(path, error);
  if (!file_.is_open()) return;
  block_ = std::make_unique_for_overwrite<char[]>(kWriteBlockSize);
  spans_.reserve(kMostSpans);
}

LineWriter::LineWriter(const std::string& path) : path_(path) {
  OutputFolder folder = OutputFolder::OfFile(path);
  OsFileError error;
  file_ = folder.Create(path, &error);
  if (!file_.is_open()) FailToCreate(path);
  block_ = std::make_unique_for_overwrite<char[]>(kWriteBlockSize);
  spans_.reserve(kMostSpans);
}

void LineWriter::FailToCreate(const std::string& path) {
  Fail("EFCreateError", "Unable to create file \"" + path + "\"");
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

void LineWriter::Put(std::string_view line) {
  if (line.size() > kMostRoom) {
    // A line longer than a block goes out from where it is.
    Flush();
    WriteOut(line.data(), line.size());
    ReserveLine(0);
    return;
  }
  char* at = ReserveLine(line.size());
  // An empty view may hold no pointer at all, which memcpy must not get.
  if (!line.empty()) std::memcpy(at, line.data(), line.size());
}

char* LineWriter::ReserveLine(std::size_t size) {
  // Room for one more span, and for the line in the block: what is
  // gathered goes out first, before the block is filled from its start.
  if (spans_.size() == kMostSpans || size + 2 > kWriteBlockSize - used_) Flush();
  char* at = block_.get() + used_;
  at[size] = '\r';
  at[size + 1] = '\n';
  used_ += size + 2;
  AppendSpan(spans_, at, size + 2);
  return at;
}

void LineWriter::PutLines(std::string_view lines) {
  if (lines.empty()) return;
  if (spans_.size() == kMostSpans) Flush();
  // A few bytes are copied rather than given a span of their own.
  if (lines.size() <= kSmallestSpan && lines.size() <= kWriteBlockSize - used_) {
    char* at = block_.get() + used_;
    std::memcpy(at, lines.data(), lines.size());
    used_ += lines.size();
    AppendSpan(spans_, at, lines.size());
    return;
  }
  AppendSpan(spans_, lines.data(), lines.size());
}

void LineWriter::PutSpans(const OsFile::Span* spans, std::size_t count) {
  Flush();
  if (count > 0 && file_.WriteSpans(spans, count) != OsFileError::kNone) Fail("EInOutError", "Disk Full");
}

void LineWriter::Close() {
  Placed placed;
  Close(&placed);
}

void LineWriter::Close(Placed* placed) {
  Flush();
  const OsFileError error = file_.Place(placed);
  if (error == OsFileError::kDiskFull || error == OsFileError::kOther) Fail("EInOutError", "Disk Full");
  if (error != OsFileError::kNone) FailToCreate(path_);
}

char* RecordedLines::Room(std::size_t size) {
  if (!complete_) return nullptr;
  if (size > free_) {
    const std::size_t block = std::max(kWriteBlockSize, size);
    if (block > most_room_ - room_) {
      complete_ = false;
      return nullptr;
    }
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
  char* at = ReserveLine(line.size());
  if (at != nullptr && !line.empty()) std::memcpy(at, line.data(), line.size());
}

char* RecordedLines::ReserveLine(std::size_t size) {
  char* at = Room(size + 2);
  if (at == nullptr) return nullptr;
  at[size] = '\r';
  at[size + 1] = '\n';
  AppendSpan(spans_, at, size + 2);
  return at;
}

void RecordedLines::PutLines(std::string_view lines) {
  if (lines.empty() || !complete_) return;
  // The lines are written by another thread than the one that records
  // them: copying a short run here spares that thread a span.
  if (lines.size() <= kCopiedRun) {
    char* at = Room(lines.size());
    if (at == nullptr) return;
    std::memcpy(at, lines.data(), lines.size());
    AppendSpan(spans_, at, lines.size());
    return;
  }
  AppendSpan(spans_, lines.data(), lines.size());
}

}  // namespace vandrel
