// Where the rewritten lines of a file go: each line followed by CR LF, the
// bytes a load of the source and a save of its lines would give.
//
// LineWriter writes them into the output file in large gathered writes
// (through platform's OutputFolder, which puts the file in its place when it
// is closed); RecordedLines keeps them in memory, to be
// written later by a LineWriter, so that a file can be rewritten before its
// output is created.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_file.h"
#include "platform/output_folder.h"

namespace vandrel {

class LineSink {
 public:
  // The longest line that ReserveLine() takes.
  static constexpr std::size_t kMostRoom = (std::size_t{64} << 10) - 2;

  // One line; the sink ends it with CR LF.
  virtual void Put(std::string_view line) = 0;
  // Room for one line of `size` bytes (at most kMostRoom), which the caller
  // fills before anything else is given to the sink; the sink ends it with
  // CR LF. Null when the sink takes nothing more (a RecordedLines beyond its
  // room): then the line is not to be written.
  virtual char* ReserveLine(std::size_t size) = 0;
  // Lines that end in CR LF each already, as a whole.
  virtual void PutLines(std::string_view lines) = 0;

 protected:
  ~LineSink() = default;
};

// Lines given to Put() are copied; the bytes given to PutLines() are written
// from where they are, so they must stay as they are until the writer is
// closed or gone.
class LineWriter final : public LineSink {
 public:
  // Creates the file `path` in `folder`, to replace the file of that name
  // when it is closed; fails with EFCreateError.
  LineWriter(OutputFolder& folder, const std::string& path);
  // The same, with no failure: the writer is closed and `*error` says why
  // when the file cannot be created.
  LineWriter(OutputFolder& folder, const std::string& path, OsFileError* error);
  // The same in the folder that `path` names, opened for this file alone.
  explicit LineWriter(const std::string& path);

  bool is_open() const { return file_.is_open(); }
  // The failure of a file that cannot be created: EFCreateError.
  [[noreturn]] static void FailToCreate(const std::string& path);

  // Both fail with EInOutError "Disk Full" when the system does not take a
  // write.
  void Put(std::string_view line) override;
  char* ReserveLine(std::size_t size) override;
  void PutLines(std::string_view lines) override;

  // Writes what is collected, closes the file and puts it in its place;
  // fails as Put() does, or with EFCreateError when the place has been taken
  // meanwhile by what is not replaced (a link, a folder, a read-only file).
  // A writer that is not closed removes what it wrote, and the old file
  // stays.
  void Close();
  // Close(), with the identities of the file written and of the file it
  // replaced in `*placed`.
  void Close(Placed* placed);

  // Writes `count` spans of bytes, in order, after what is collected: lines
  // kept by a RecordedLines, say.
  void PutSpans(const OsFile::Span* spans, std::size_t count);

 private:
  void Flush();
  void WriteOut(const char* data, std::size_t size);

  PendingFile file_;
  std::string path_;
  // The copied lines, and the spans to write: pieces of the block and bytes
  // of PutLines(), in order.
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  std::vector<OsFile::Span> spans_;
};

// Lines given to Put() are copied, and so are short runs given to
// PutLines(); longer runs are kept where they are, so they must stay as they
// are until the lines have been written. The copies take at most the room
// the recording is given: a line beyond it makes the recording incomplete,
// and it takes nothing more.
class RecordedLines final : public LineSink {
 public:
  explicit RecordedLines(std::size_t most_room = SIZE_MAX) : most_room_(most_room) {}

  void Put(std::string_view line) override;
  char* ReserveLine(std::size_t size) override;
  void PutLines(std::string_view lines) override;

  // False once a line did not fit the room; then what is kept is not the
  // whole of the lines and must not be written.
  bool complete() const { return complete_; }
  void WriteTo(LineWriter& writer) const { writer.PutSpans(spans_.data(), spans_.size()); }
  // The room taken by the copied lines.
  std::size_t copied_room() const { return room_; }

 private:
  // `size` bytes of room for copied lines, or null when they do not fit.
  char* Room(std::size_t size);

  // The copied lines, in blocks of 64 KiB (or one for a longer line).
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t most_room_;
  std::size_t room_ = 0;
  bool complete_ = true;
  char* next_ = nullptr;  // the free end of the last block
  std::size_t free_ = 0;
  std::vector<OsFile::Span> spans_;
};

// Takes the lines and keeps none: for a rewriting that is only watched.
class DroppedLines final : public LineSink {
 public:
  void Put(std::string_view /*line*/) override {}
  char* ReserveLine(std::size_t size) override {
    room_.resize(size);
    return room_.data();
  }
  void PutLines(std::string_view /*lines*/) override {}

 private:
  std::string room_;
};

}  // namespace vandrel
