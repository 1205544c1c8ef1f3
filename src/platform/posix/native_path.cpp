#include "platform/posix/native_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <vector>

#include "base/ascii.h"

namespace vandrel::posix {

namespace {

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Closes the listing when it goes.
class ScopedDir {
 public:
  explicit ScopedDir(const std::string& folder) : dir_(opendir(folder.c_str())) {}
  ~ScopedDir() {
    if (dir_ != nullptr) closedir(dir_);
  }
  ScopedDir(const ScopedDir&) = delete;
  ScopedDir& operator=(const ScopedDir&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// The entry of `folder` whose name equals `name` ignoring ASCII case, the
// first in byte order when there are several; none when the folder cannot be
// listed or holds no such entry. readdir() gives no order of its own, so
// the choice does not depend on how the folder happens to be stored.
std::optional<std::string> CaseTwin(const std::string& folder, std::string_view name) {
  const std::string where = folder.empty() ? std::string(".") : folder;
  ScopedDir dir(where);
  if (dir.get() == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    // std::string compares as unsigned bytes.
    if (EqualIgnoringAsciiCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  return best;
}

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find('/', start);
    components.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return components;
    start = end + 1;
  }
}

}  // namespace

std::string NativePath(const std::string& path) {
  std::string native = path;
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}

std::string ResolvePath(const std::string& path) {
  const std::string native = NativePath(path);
  if (native.empty() || native.front() == '/' || EntryExists(native)) return native;

  const std::vector<std::string_view> components = Components(native);
  std::string resolved;
  bool changed = false;  // some component was replaced by its case twin
  bool found = true;     // `resolved` names an existing entry
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view name = components[i];
    std::string folder = resolved;
    if (i > 0) resolved += '/';
    if (!found || name.empty() || name == "." || name == "..") {
      resolved += name;
      continue;
    }
    const bool last = i + 1 == components.size();
    // Unchanged so far, the whole path is the one already found missing.
    if (!(last && !changed) && EntryExists(resolved + std::string(name))) {
      resolved += name;
      continue;
    }
    if (std::optional<std::string> twin = CaseTwin(folder, name)) {
      resolved += *twin;
      changed = true;
    } else {
      resolved += name;
      found = false;
    }
  }
  return resolved;
}

bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
  ScopedDir dir(folder);
  if (dir.get() == nullptr) return false;
  names->clear();
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  return true;
}

}  // namespace vandrel::posix
