// What tells one file or folder from another: while both exist, two paths or
// open files with the same identity lead to the same entry (a link, another
// letter case, the same name twice).
#pragma once

#include <cstdint>

namespace vandrel {

struct FileIdentity {
  std::uint64_t volume = 0;  // the device, or the volume's serial number
  std::uint64_t index = 0;   // the inode, or the file index on the volume
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace vandrel
