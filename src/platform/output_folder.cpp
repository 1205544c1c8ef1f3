// The ownership of the folder and file handles, and the names below a
// folder; opening, creating and deleting are the OS files' business.
#include "platform/output_folder.h"

#include <utility>

#include "platform/file_system.h"

namespace vandrel {

PendingFile::~PendingFile() { Discard(); }

PendingFile::PendingFile(PendingFile&& other) noexcept
    : file_(std::move(other.file_)),
      folder_(std::exchange(other.folder_, -1)),
      written_name_(std::move(other.written_name_)),
      place_name_(std::move(other.place_name_)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    // Whatever this object was still writing is discarded first: once the handle and names are
    // overwritten, its unplaced file could no longer be found and removed.
    Discard();
    file_ = std::move(other.file_);
    folder_ = std::exchange(other.folder_, -1);
    written_name_ = std::move(other.written_name_);
    place_name_ = std::move(other.place_name_);
  }
  return *this;
}

OutputFolder::~OutputFolder() { Close(); }

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)), current_(other.current_) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
    current_ = other.current_;
  }
  return *this;
}

OutputFolder OutputFolder::OfFile(const std::string& path) {
  // Either separator ends the folder part: "out\sub\x.pas" opens "out\sub". A bare "notes.txt"
  // opens ".", and then the cleared path and current_ make Below() take names whole instead of
  // expecting a folder in front.
  const std::size_t last = path.find_last_of("\\/");
  if (last != std::string::npos) return Open(path.substr(0, last));
  OutputFolder folder = Open(".");
  folder.path_.clear();
  folder.current_ = true;
  return folder;
}

bool OutputFolder::Make(std::string* reason) {
  if (is_open()) return true;
  if (path_.find('\0') != std::string::npos) return false;
  // Whether the folder opens afterwards decides the result, not what CreateDir returns.
  CreateDir(path_, reason);
  *this = Open(path_);
  return is_open();
}

bool OutputFolder::Below(const std::string& path, std::string* rest) const {
  if (current_) {
    *rest = path;
    return true;
  }
  // At least one byte must follow the separator, so below "out" the path "out\" is refused.
  // "outer\a.pas" matches the first three bytes but has "e" where the separator belongs. Letter
  // case counts here.
  if (path.size() <= path_.size() + 1 || path.compare(0, path_.size(), path_) != 0) return false;
  const char separator = path[path_.size()];
  if (separator != '\\' && separator != '/') return false;
  *rest = path.substr(path_.size() + 1);
  return true;
}

}  // namespace vandrel
