#include "platform/std_streams.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/code_page.h"

namespace vandrel {

namespace {

// WriteFile and ReadFile take a 32-bit count; the console buffers are far
// smaller, but nothing here relies on that.
constexpr std::size_t kMaxTransfer = 1u << 30;

// The code page that the Russian console texts are stored in.
constexpr UINT kRussianConsoleCodePage = 866;

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A console, not a file, a pipe or the NUL device (which is a character
// device too, but has no console mode).
bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return Usable(handle) && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

class WindowsOutput : public StdOutput {
 public:
  explicit WindowsOutput(DWORD which) : handle_(GetStdHandle(which)), console_(IsConsoleHandle(handle_)) {}

  // The bytes go out as they are; the console shows them in its own code
  // page, which is why the Russian texts are stored as code page 866.
  StreamResult Write(const char* data, std::size_t size) override {
    if (!Usable(handle_)) return StreamResult::kBadHandle;
    while (size > 0) {
      const DWORD want = static_cast<DWORD>(std::min(size, kMaxTransfer));
      DWORD put = 0;
      if (!WriteFile(handle_, data, want, &put, /*lpOverlapped=*/nullptr))
        return GetLastError() == ERROR_INVALID_HANDLE ? StreamResult::kBadHandle : StreamResult::kIncomplete;
      if (put == 0) return StreamResult::kIncomplete;
      data += put;
      size -= put;
    }
    return StreamResult::kOk;
  }

  bool IsConsole() const override { return console_; }

  // A console of code page 866 shows the bytes right, and a file or a pipe
  // keeps them; any other console gets the letters themselves. The code page
  // is asked at every write, as a program that shares the console (the
  // compiler) may change it.
  StreamResult WriteRussian(const char* data, std::size_t size) override {
    if (!console_ || GetConsoleOutputCP() == kRussianConsoleCodePage) return Write(data, size);
    if (!Usable(handle_)) return StreamResult::kBadHandle;
    const std::wstring text = Cp866ToWide(std::string_view(data, size));
    const wchar_t* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const DWORD want = static_cast<DWORD>(std::min(left, kMaxTransfer));
      DWORD put = 0;
      if (!WriteConsoleW(handle_, next, want, &put, /*lpReserved=*/nullptr))
        return GetLastError() == ERROR_INVALID_HANDLE ? StreamResult::kBadHandle : StreamResult::kIncomplete;
      if (put == 0) return StreamResult::kIncomplete;
      next += put;
      left -= put;
    }
    return StreamResult::kOk;
  }

  bool TakesRussianApart() const override { return console_; }

 private:
  HANDLE handle_;
  bool console_;
};

class WindowsInput : public StdInput {
 public:
  WindowsInput() : handle_(GetStdHandle(STD_INPUT_HANDLE)) {}

  StreamResult Read(char* buffer, std::size_t size, std::size_t* count) override {
    *count = 0;
    if (!Usable(handle_)) return StreamResult::kBadHandle;
    DWORD got = 0;
    if (ReadFile(handle_, buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &got,
                 /*lpOverlapped=*/nullptr)) {
      *count = got;
      return StreamResult::kOk;
    }
    // A pipe whose writer has gone reports ERROR_BROKEN_PIPE: that, like
    // ERROR_HANDLE_EOF and any other read error, ends the input.
    return GetLastError() == ERROR_INVALID_HANDLE ? StreamResult::kBadHandle : StreamResult::kOk;
  }

 private:
  HANDLE handle_;
};

}  // namespace

// Each is taken on first use; the program's entry asks for all three before
// anything else, so the handles are the ones the process started with.
StdOutput& ProcessStdOutput() {
  static WindowsOutput output(STD_OUTPUT_HANDLE);
  return output;
}

StdOutput& ProcessStdError() {
  static WindowsOutput error(STD_ERROR_HANDLE);
  return error;
}

std::string_view NativeLineEnd() { return "\r\n"; }

StdInput& ProcessStdInput() {
  static WindowsInput input;
  return input;
}

}  // namespace vandrel
