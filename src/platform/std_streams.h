// The process's standard streams, taken once at start.
#pragma once

#include <cstddef>
#include <string_view>

namespace vandrel {

enum class StreamResult { kOk, kIncomplete, kBadHandle };

class StdOutput {
 public:
  virtual ~StdOutput() = default;
  // Hands all `size` bytes to the system; kIncomplete when it takes fewer.
  virtual StreamResult Write(const char* data, std::size_t size) = 0;
  // True when the stream is an interactive console rather than a file or pipe.
  virtual bool IsConsole() const = 0;

  // Russian text in the console's encoding. Here it goes out as its bytes
  // (Write); a stream that shows it in a way of its own says so by
  // TakesRussianApart(), and then gets it apart from the bytes around it: on
  // a Windows console whose code page is not 866, the code page 866 bytes
  // are shown as Unicode text.
  virtual StreamResult WriteRussian(const char* data, std::size_t size) { return Write(data, size); }
  virtual bool TakesRussianApart() const { return false; }
};

class StdInput {
 public:
  virtual ~StdInput() = default;
  // Reads up to `size` bytes into `buffer`; `*count` is 0 at end of input.
  virtual StreamResult Read(char* buffer, std::size_t size, std::size_t* count) = 0;
  // True when the input is a terminal whose typed lines end in LF alone (a
  // POSIX terminal). False for files and pipes, and for the Windows console,
  // whose lines end in CR LF.
  virtual bool IsLfTerminal() const { return false; }
};

// The standard streams of this process. On POSIX a standard stream that was
// closed when the program started is kept reserved, so that no file the tool
// opens can take its number, and reports kBadHandle on use.
StdOutput& ProcessStdOutput();
StdInput& ProcessStdInput();
// Standard error, for the lines that ErrorOut writes (console.h).
StdOutput& ProcessStdError();

// The line end of this system's own text: LF on POSIX, CR LF on Windows.
// The answers to --help and --version and the lines on standard error end
// in it; the console dialogue of a run keeps CR LF everywhere.
std::string_view NativeLineEnd();

}  // namespace vandrel
