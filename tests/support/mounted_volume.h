// A small file system mounted at a fresh folder for one test, and unmounted
// again when it goes: a tmpfs that is full, so that every write there fails
// for want of room, or a FAT volume (from an image file, made by mkfs.vfat
// of dosfstools and mounted by the kernel or by fusefat), whose names ignore
// letter case. Mounting needs root and a system that lets it mount; where
// it cannot, mounted() is false and why_not() says why, for the skip.
#pragma once

#include <filesystem>
#include <string>

namespace vandrel::testing {

class MountedVolume {
 public:
  enum class Kind { kFull, kFat };
  explicit MountedVolume(Kind kind);
  ~MountedVolume();
  MountedVolume(const MountedVolume&) = delete;
  MountedVolume& operator=(const MountedVolume&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // Where it is mounted.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path base_;  // holds the mount point and the image
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace vandrel::testing
