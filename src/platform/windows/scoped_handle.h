// Shared by the Windows files: a handle of the system owned by one object and
// closed when it goes, so that no early return or failure leaks it.
#pragma once

#include <windows.h>

#include <utility>

namespace vandrel::windows {

class ScopedHandle {
 public:
  ScopedHandle() = default;
  // Takes `handle` over. Null and INVALID_HANDLE_VALUE both stand for none:
  // CreateFileA reports a failure with the one, most other calls with the
  // other.
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { Close(); }

  ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool is_valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  // Hands the handle over to the caller; the object then holds none.
  HANDLE release() { return std::exchange(handle_, nullptr); }

  // Closes the handle now; the object then holds none.
  void Close() {
    if (is_valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace vandrel::windows
