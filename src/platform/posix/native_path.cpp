#include "platform/posix/native_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vandrel::posix {

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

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

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = Fold(c);
  return folded;
}

// What tells a folder from another and from its own earlier state: a
// folder that gains or loses an entry gets a new modification time.
struct FolderStamp {
  dev_t device;
  ino_t inode;
  timespec modified;
  timespec changed;
};

FolderStamp StampOf(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim}; }

bool SameStamp(const FolderStamp& a, const FolderStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
         a.changed.tv_nsec == b.changed.tv_nsec;
}

// A folder's names, by their folded form: for each, the first in byte order
// of the names that fold to it.
struct FolderListing {
  FolderStamp stamp;
  std::unordered_map<std::string, std::string> names;
};

void AddName(FolderListing& listing, std::string_view name) {
  auto [place, added] = listing.names.try_emplace(FoldedName(name), name);
  // std::string compares as unsigned bytes.
  if (!added && std::string_view(place->second) > name) place->second = std::string(name);
}

// The listings kept while a KeptFolderListings lives, by the folder's path as
// resolved ("." for the current folder). Threads that read files look up
// their names too: the mutex guards the listings.
struct ListingCache {
  std::mutex mutex;
  int users = 0;
  std::unordered_map<std::string, FolderListing> folders;
};

ListingCache& Listings() {
  static ListingCache cache;
  return cache;
}

// The folder whose listing the latest ResolvePath() of this thread found
// good, if any: the thread that creates a file is the one that looked up
// its name.
struct CheckedFolder {
  bool checked = false;
  std::string folder;
};

CheckedFolder& LastChecked() {
  thread_local CheckedFolder last;
  return last;
}

// Reads the names of `folder`; false when it cannot be listed.
bool ReadListing(const std::string& folder, FolderListing* listing) {
  ScopedDir dir(folder);
  if (dir.get() == nullptr) return false;
  // The stamp before the names: a change while they are read makes it old.
  struct stat info;
  if (fstat(dirfd(dir.get()), &info) != 0) return false;
  listing->stamp = StampOf(info);
  listing->names.clear();
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    AddName(*listing, candidate);
  }
  return true;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case, the
// first in byte order when there are several; none when the folder cannot be
// listed or holds no such entry. readdir() gives no order of its own, so
// the choice does not depend on how the folder happens to be stored.
std::optional<std::string> CaseTwin(const std::string& folder, std::string_view name) {
  const std::string where = folder.empty() ? std::string(".") : folder;
  ListingCache& cache = Listings();
  std::unique_lock lock(cache.mutex);
  if (cache.users > 0) {
    // A kept listing serves while the folder is the same and unchanged.
    struct stat info;
    if (stat(where.c_str(), &info) != 0) return std::nullopt;
    auto kept = cache.folders.find(where);
    if (kept == cache.folders.end() || !SameStamp(kept->second.stamp, StampOf(info))) {
      FolderListing listing;
      if (!ReadListing(where, &listing)) {
        if (kept != cache.folders.end()) cache.folders.erase(kept);
        return std::nullopt;
      }
      kept = cache.folders.insert_or_assign(where, std::move(listing)).first;
    }
    LastChecked() = CheckedFolder{true, where};
    const auto twin = kept->second.names.find(FoldedName(name));
    if (twin == kept->second.names.end()) return std::nullopt;
    return twin->second;
  }
  lock.unlock();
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

// The folder part and the name of a resolved path.
std::pair<std::string, std::string_view> FolderAndName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), std::string_view(path).substr(slash + 1)};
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
  LastChecked().checked = false;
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

void NoteCreated(const std::string& resolved) {
  ListingCache& cache = Listings();
  const std::lock_guard lock(cache.mutex);
  if (cache.users == 0) return;
  auto [folder, name] = FolderAndName(resolved);
  const auto kept = cache.folders.find(folder);
  if (kept == cache.folders.end()) return;
  // When the lookup of this very name found the listing good, the new name
  // and the folder's new stamp make it good again; otherwise the folder may
  // have changed unseen, and is read again when needed.
  CheckedFolder& last = LastChecked();
  const bool checked = last.checked && last.folder == folder;
  last.checked = false;
  struct stat info;
  if (!checked || name.empty() || stat(folder.c_str(), &info) != 0) {
    cache.folders.erase(kept);
    return;
  }
  AddName(kept->second, name);
  kept->second.stamp = StampOf(info);
}

void NoteRemoved(const std::string& resolved) {
  ListingCache& cache = Listings();
  const std::lock_guard lock(cache.mutex);
  if (cache.users == 0) return;
  // Rare (the clean-up after the compiler): the folder is read again when
  // needed.
  cache.folders.erase(FolderAndName(resolved).first);
}

void KeepListings(bool keep) {
  ListingCache& cache = Listings();
  const std::lock_guard lock(cache.mutex);
  if (keep) {
    ++cache.users;
    return;
  }
  if (--cache.users == 0) cache.folders.clear();
}

}  // namespace vandrel::posix
