/*
 * Mounts a small file system by running shell commands, and undoes it in the destructor. The
 * constructor never throws for a refused mount: it returns early with the reason in why_not_ and
 * mounted_ still false. The destructor goes by mounted_ and base_, so it cleans up after a
 * constructor that stopped halfway.
 */
#include "support/mounted_volume.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

namespace vandrel::testing {

namespace {

bool Command(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

MountedVolume::MountedVolume(Kind kind) {
  if (geteuid() != 0) {
    why_not_ = "mounting a file system needs root";
    return;
  }
  // Set only after the root check, so an empty base_ tells the destructor that no folder was made.
  base_ = std::filesystem::temp_directory_path() / ("vandrel-volume-" + std::to_string(std::random_device()()));
  path_ = base_ / "mnt";
  std::filesystem::create_directories(path_);
  if (kind == Kind::kFull) {
    // One page of room, taken by a filler file.
    if (!Command("mount -t tmpfs -o size=4k,mode=0777 tmpfs " + Quoted(path_))) {
      why_not_ = "this machine does not let the tests mount a tmpfs";
      return;
    }
    // Set before the filler is written, so the volume is unmounted however the filling ends.
    mounted_ = true;
    std::ofstream filler(path_ / "filler", std::ios::binary);
    const std::string page(4096, 'f');
    // Four pages are offered to a volume of one; the loop stops early once the stream has failed.
    for (int i = 0; i < 4 && filler; ++i) filler.write(page.data(), static_cast<std::streamsize>(page.size()));
    return;
  }
  const std::filesystem::path image = base_ / "fat.img";
  if (!Command("command -v mkfs.vfat")) {
    why_not_ = "mkfs.vfat (dosfstools) is not installed";
    return;
  }
  if (!Command("truncate -s 4M " + Quoted(image) + " && mkfs.vfat " + Quoted(image))) {
    why_not_ = "mkfs.vfat could not make an image";
    return;
  }
  // The kernel's own FAT, else the one of fusefat where the kernel has none.
  if (!Command("mount -o loop " + Quoted(image) + " " + Quoted(path_)) &&
      !Command("fusefat -o rw+ " + Quoted(image) + " " + Quoted(path_))) {
    why_not_ = "this machine mounts no FAT image: no vfat in the kernel, no loop device or no right to mount, and no fusefat";
    return;
  }
  mounted_ = true;
}

MountedVolume::~MountedVolume() {
  // Unmounting comes first, because a folder with a file system mounted on it cannot be removed.
  if (mounted_) Command("umount " + Quoted(path_));
  std::error_code ignored;
  if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
}

}  // namespace vandrel::testing
