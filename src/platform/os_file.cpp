// The ownership of an OsFile's handle; opening, reading and writing are the
// OS files' business.
#include "platform/os_file.h"

namespace vandrel {

OsFile::~OsFile() { Close(); }

OsFile::OsFile(OsFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

}  // namespace vandrel
