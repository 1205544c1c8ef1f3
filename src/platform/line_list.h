// A text file held as an ordered list of lines (byte strings), indexed from 0.
// Lines stay in file order; duplicates and empty lines remain.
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
  LineList() = default;
  explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Replaces the content with the lines of the file. A line ends at CR, LF or
  // CR LF; bytes after the last line end form a last line only when there are
  // any. Fails with EFOpenError when the file cannot be opened, EReadError
  // when reading it fails.
  void load(const std::string& path);

  // Creates the file, or empties it, and writes every line followed by CR LF.
  // Fails with EFCreateError when it cannot be created, EInOutError
  // "Disk Full" when the system does not take all of it.
  void save(const std::string& path) const;

  int count() const { return static_cast<int>(lines_.size()); }
  // Fail with "List index (%d) out of bounds" outside 0 .. count() - 1.
  const std::string& get(int i) const;
  void put(int i, std::string line);

  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Splits file bytes into lines by the rules of LineList::load.
std::vector<std::string> SplitLines(std::string_view bytes);

// Joins lines as LineList::save writes them: each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// The bytes of a file, read the way LineList::load reads them (requests of
// 1 KiB, 2 KiB, 4 KiB and so on until one comes back short), straight into
// one buffer: for a caller that walks the lines without keeping a copy.
class FileBytes {
 public:
  // Fails as LineList::load does: EFOpenError, EReadError.
  static FileBytes Read(const std::string& path);
  // The same for a file of at most `most` bytes, with its identity into
  // `*identity`. Nothing when the file is larger, or its size or identity
  // is not known: then the file is left unread.
  static std::optional<FileBytes> ReadIfAtMost(const std::string& path, std::uint64_t most, FileIdentity* identity);

  std::string_view view() const { return {data_.get(), size_}; }

 private:
  static FileBytes ReadOpen(OsFile& file, const std::string& path);

  struct Free {
    void operator()(char* data) const { std::free(data); }
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
};

// The position of the first CR or LF at or after `from`, or bytes.size().
std::size_t FindLineEnd(std::string_view bytes, std::size_t from);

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

// Where lines go to be written as LineList::save writes them.
class LineSink {
 public:
  // One line; the sink ends it with CR LF.
  virtual void Put(std::string_view line) = 0;
  // Lines that end in CR LF each already, as a whole.
  virtual void PutLines(std::string_view lines) = 0;

 protected:
  ~LineSink() = default;
};

// Writes lines the way LineList::save writes them, each followed by CR LF,
// collected into large writes. Lines given to Put() are copied; the bytes
// given to PutLines() are written from where they are, so they must stay as
// they are until the writer is closed or gone.
class LineWriter final : public LineSink {
 public:
  // Creates the file, or empties it; fails with EFCreateError. Where letter
  // case counts (POSIX), the file's own name is taken exactly as written.
  explicit LineWriter(const std::string& path);

  // Both fail with EInOutError "Disk Full" when the system does not take a
  // write.
  void Put(std::string_view line) override;
  void PutLines(std::string_view lines) override;

  // Writes what is collected and closes the file; fails as Put() does. A
  // writer that is not closed closes its file without writing the rest.
  void Close();

  // Writes `count` spans of bytes, in order, after what is collected: lines
  // kept by a RecordedLines, say.
  void PutSpans(const OsFile::Span* spans, std::size_t count);

 private:
  void Flush();
  void WriteOut(const char* data, std::size_t size);

  void AddSpan(const char* data, std::size_t size);

  OsFile file_;
  // The copied lines, and the spans to write: pieces of the block and bytes
  // of PutLines(), in order.
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  std::vector<OsFile::Span> spans_;
};

// Keeps lines as a LineWriter would write them, to be written later, in
// one go, by a LineWriter: the rewriting of a file can then be done before
// its output is created. Lines given to Put() are copied, and so are short
// runs given to PutLines(); longer runs are kept where they are, so they
// must stay as they are until the lines have been written.
class RecordedLines final : public LineSink {
 public:
  // What Put() throws when the copied lines would take more than the room
  // the recording was given.
  struct Full {};

  explicit RecordedLines(std::size_t most_room = SIZE_MAX) : most_room_(most_room) {}

  void Put(std::string_view line) override;
  void PutLines(std::string_view lines) override;

  void WriteTo(LineWriter& writer) const { writer.PutSpans(spans_.data(), spans_.size()); }
  // The room taken by the copied lines.
  std::size_t copied_room() const { return room_; }

 private:
  void AddSpan(const char* data, std::size_t size);
  // `size` bytes of room for copied lines; throws Full.
  char* Room(std::size_t size);

  // The copied lines, in blocks of 64 KiB (or one for a longer line).
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t most_room_;
  std::size_t room_ = 0;
  char* next_ = nullptr;  // the free end of the last block
  std::size_t free_ = 0;
  std::vector<OsFile::Span> spans_;
};

}  // namespace vandrel
