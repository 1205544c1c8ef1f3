// The ownership of a held folder's handle; opening, reading and writing
// below it, and closing it, are the OS files' business.
#include "platform/held_folder.h"

#include <utility>

namespace vandrel {

HeldFolder::~HeldFolder() { Close(); }

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

}  // namespace vandrel
