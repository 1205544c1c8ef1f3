// Console text: buffered standard output and the reading of answers from
// standard input, each through a 256-byte buffer. Bytes pass unchanged.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/std_streams.h"

namespace vandrel {

constexpr std::size_t kStreamBufferSize = 256;

class ConsoleOut {
 public:
  explicit ConsoleOut(StdOutput& stream) : stream_(stream) {}

  // On a console the bytes of every write reach the system at the end of that
  // write; to a file or a pipe they leave in blocks when the buffer is full,
  // and on Flush().
  void Write(std::string_view text);
  void WriteLine(std::string_view text);  // text, then CR LF
  void WriteLine();                       // CR LF alone

  // Russian text in the console's encoding (code page 866, or UTF-8 where
  // TextIsUtf8): buffered as the bytes of Write, unless the stream takes
  // Russian text apart (StdOutput::TakesRussianApart); that stream gets the
  // pending bytes first, then the text by itself, up to a buffer's size at a
  // time.
  void WriteRussian(std::string_view text);
  void WriteRussianLine(std::string_view text);  // text, then CR LF

  // Hands pending bytes to the system. EInOutError "Disk Full" when it takes
  // fewer, "Invalid file handle" when standard output is not usable.
  void Flush();

 private:
  void Append(std::string_view bytes);

  StdOutput& stream_;
  char buffer_[kStreamBufferSize];
  std::size_t used_ = 0;
};

// Lines on standard error: what the tool tells beyond its console dialogue
// (a usage error, the names behind an error message, a hint after a failure
// report), so that standard output keeps exactly the bytes it always had.
// Each line ends in NativeLineEnd() and goes out at once, after every byte
// still pending in `out`, so that the two streams stay in order on a shared
// console or in one log. A line that the stream does not take is dropped:
// these lines add to the dialogue, and the run does not depend on them.
class ErrorOut {
 public:
  ErrorOut(StdOutput& stream, ConsoleOut& out) : stream_(stream), out_(out) {}

  void WriteLine(std::string_view text);

 private:
  StdOutput& stream_;
  ConsoleOut& out_;
};

class ConsoleIn {
 public:
  // `out` is flushed before every wait for input, so that a question is on
  // screen (or in the log, in order) before the answer is read.
  ConsoleIn(StdInput& stream, ConsoleOut& out) : stream_(stream), out_(out) {}

  // One byte: the first of the next input line, the rest of the line being
  // skipped. 26 at end of input, with nothing consumed. From a terminal whose
  // lines end in LF alone, an answer LF (Enter alone) ends its own line, as
  // CR LF does on the Windows console.
  char ReadAnswer();

  // Skips input up to and including the next line end (LF, CR or CR LF).
  // Returns at once at end of input or before a byte 26.
  void WaitForEnter();

 private:
  // True when a byte is ready in the buffer, refilling it when empty.
  bool Ready();

  StdInput& stream_;
  ConsoleOut& out_;
  char buffer_[kStreamBufferSize];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace vandrel
