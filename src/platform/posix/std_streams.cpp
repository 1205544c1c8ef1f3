#include "platform/std_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vandrel {

namespace {

// A standard stream that was closed when the program started would otherwise
// be handed out again by the next open(): the tool's console output would then
// land in one of the user's files. Such a stream is pinned to /dev/null and
// marked unusable instead.
bool TakeStream(int fd) {
  if (fcntl(fd, F_GETFD) != -1) return true;
  int reserved = open("/dev/null", O_RDWR);
  if (reserved >= 0 && reserved != fd) {
    dup2(reserved, fd);
    close(reserved);
  }
  return false;
}

// The signal dispositions that the tool runs with, set when the streams are
// first taken, before anything else is done.
void SetSignalDispositions() {
  // A reader that has gone away must show as a write that did not complete,
  // ending the run with status 217, not kill the tool by SIGPIPE. Programs
  // the tool starts get the default back (see process.cpp).
  signal(SIGPIPE, SIG_IGN);
  // Started with SIGCHLD ignored (as some shells and services start
  // programs), the system would reap the programs the tool starts by itself,
  // and waiting for their end would fail with ECHILD. The default holds for
  // the tool and for the programs it starts.
  signal(SIGCHLD, SIG_DFL);
}

class PosixOutput : public StdOutput {
 public:
  explicit PosixOutput(int fd) : fd_(fd), usable_(TakeStream(fd)), console_(usable_ && isatty(fd)) {
    SetSignalDispositions();
  }

  StreamResult Write(const char* data, std::size_t size) override {
    if (!usable_) return StreamResult::kBadHandle;
    while (size > 0) {
      ssize_t put = write(fd_, data, size);
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno == EBADF ? StreamResult::kBadHandle : StreamResult::kIncomplete;
      }
      if (put == 0) return StreamResult::kIncomplete;
      data += put;
      size -= static_cast<std::size_t>(put);
    }
    return StreamResult::kOk;
  }

  bool IsConsole() const override { return console_; }

 private:
  int fd_;
  bool usable_;
  bool console_;
};

class PosixInput : public StdInput {
 public:
  PosixInput() : usable_(TakeStream(STDIN_FILENO)), terminal_(usable_ && isatty(STDIN_FILENO)) {}

  StreamResult Read(char* buffer, std::size_t size, std::size_t* count) override {
    *count = 0;
    if (!usable_) return StreamResult::kBadHandle;
    for (;;) {
      ssize_t got = read(STDIN_FILENO, buffer, size);
      if (got >= 0) {
        *count = static_cast<std::size_t>(got);
        return StreamResult::kOk;
      }
      if (errno == EINTR) continue;
      if (errno == EBADF) return StreamResult::kBadHandle;
      // Any other read error (a hung-up terminal, for one) ends the input.
      return StreamResult::kOk;
    }
  }

  bool IsLfTerminal() const override { return terminal_; }

 private:
  bool usable_;
  bool terminal_;
};

}  // namespace

// Each is taken on first use; the program's entry asks for all three before
// anything else so that the fd check happens before any file is opened.
StdOutput& ProcessStdOutput() {
  static PosixOutput output(STDOUT_FILENO);
  return output;
}

StdOutput& ProcessStdError() {
  static PosixOutput error(STDERR_FILENO);
  return error;
}

std::string_view NativeLineEnd() { return "\n"; }

StdInput& ProcessStdInput() {
  static PosixInput input;
  return input;
}

}  // namespace vandrel
