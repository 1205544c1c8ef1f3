// The ownership of the folder and file handles, and the names below a
// folder; opening, creating and deleting are the OS files' business.
#include "platform/output_folder.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "platform/folder_listing.h"
#include "platform/process_alive.h"

namespace vandrel {

PendingFile::~PendingFile() { Discard(); }

// folder_ is a plain number that a move would only copy, so it is exchanged for -1 to leave the
// handle with one owner.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : file_(std::move(other.file_)),
      old_(std::move(other.old_)),
      matched_(std::exchange(other.matched_, 0)),
      old_room_(std::move(other.old_room_)),
      folder_(std::exchange(other.folder_, -1)),
      written_name_(std::move(other.written_name_)),
      place_name_(std::move(other.place_name_)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    // The file this object still holds goes first, while folder_ and written_name_ still say where
    // it is.
    Discard();
    file_ = std::move(other.file_);
    folder_ = std::exchange(other.folder_, -1);
    written_name_ = std::move(other.written_name_);
    place_name_ = std::move(other.place_name_);
    old_ = std::move(other.old_);
    matched_ = std::exchange(other.matched_, 0);
    old_room_ = std::move(other.old_room_);
  }
  return *this;
}

namespace {

// The old file is read in pieces of this size, against the bytes written.
constexpr std::size_t kOldPiece = std::size_t{64} << 10;

}  // namespace

// Each call reads on from where the last one stopped in old_, so the data must come in the order
// of the file. For 70000 bytes the rounds compare 65536 and then 4464; a size of 0 counts as the
// same without a read.
bool PendingFile::SameAsOld(const char* data, std::size_t size) {
  if (!old_room_) old_room_ = std::make_unique_for_overwrite<char[]>(kOldPiece);
  for (std::size_t done = 0; done < size;) {
    const std::size_t want = std::min(kOldPiece, size - done);
    std::size_t got = 0;
    while (got < want) {
      const long long read = old_.Read(old_room_.get() + got, want - got);
      if (read <= 0) return false;  // the old file is shorter, or cannot be read: written afresh
      got += static_cast<std::size_t>(read);
    }
    if (std::memcmp(old_room_.get(), data + done, want) != 0) return false;
    done += want;
  }
  // Counted only once all of `data` has matched: after a difference the caller writes the whole of
  // it, so counting its matching start would put those bytes in the file twice.
  matched_ += size;
  return true;
}

OsFileError PendingFile::Write(const char* data, std::size_t size) {
  if (old_.is_open()) {
    if (SameAsOld(data, size)) return OsFileError::kNone;
    // The matched bytes must be in the new file before `data` follows them; with old_ let go,
    // later calls go straight to file_.
    if (const OsFileError error = WriteFromOld(); error != OsFileError::kNone) return error;
  }
  return file_.Write(data, size);
}

OsFileError PendingFile::WriteSpans(const OsFile::Span* spans, std::size_t count) {
  std::size_t same = 0;
  if (old_.is_open()) {
    while (same < count && SameAsOld(spans[same].data, spans[same].size)) ++same;
    if (same == count) return OsFileError::kNone;
    if (const OsFileError error = WriteFromOld(); error != OsFileError::kNone) return error;
  }
  // The spans before `same` are counted in matched_ and came over with the old file's bytes. After
  // 9 matched bytes, a 4-byte span that matches and a 2-byte one that differs leave matched_ at 13
  // and only the second span to write.
  return file_.WriteSpans(spans + same, count - same);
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
  const std::size_t last = path.find_last_of("\\/");
  if (last != std::string::npos) return Open(path.substr(0, last));
  OutputFolder folder = Open(".");
  // Files here are named without a folder part, so Below() has to take their paths whole rather
  // than look for a "." in front.
  folder.path_.clear();
  folder.current_ = true;
  return folder;
}

bool OutputFolder::Make(std::string* reason) {
  if (is_open()) return true;
  if (path_.find('\0') != std::string::npos) return false;
  // Whether this succeeds is settled by the reopening below, so a folder that has appeared in the
  // meantime counts too.
  CreateDir(path_, reason);
  *this = Open(path_);
  return is_open();
}

bool OutputFolder::Below(const std::string& path, std::string* rest) const {
  if (current_) {
    *rest = path;
    return true;
  }
  // Compared as text, letter case included. For the folder "out", "out\" is too short and
  // "outer\a.pas" fails at the separator, but "out\..\beside.pas" passes with "..\beside.pas" as
  // the rest.
  if (path.size() <= path_.size() + 1 || path.compare(0, path_.size(), path_) != 0) return false;
  const char separator = path[path_.size()];
  if (separator != '\\' && separator != '/') return false;
  *rest = path.substr(path_.size() + 1);
  return true;
}

std::string TemporaryStem(std::uint64_t process_id) {
  return std::string(kTemporaryStem) + std::to_string(process_id) + "-";
}

std::optional<std::uint64_t> TemporaryOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryStem)) return std::nullopt;
  name.remove_prefix(kTemporaryStem.size());
  // Two runs of digits with a "-" between them, and nothing else; an id of
  // no more than ten digits, as both systems number processes.
  const std::size_t dash = name.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Ten digits at most keep the id well within 64 bits. The second number is never converted, so
  // its length does not matter.
  if (dash == std::string_view::npos || dash > 10 || !digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)))
    return std::nullopt;
  std::uint64_t id = 0;
  for (const char c : name.substr(0, dash)) id = id * 10 + static_cast<std::uint64_t>(c - '0');
  return id;
}

void OutputFolder::DeleteLeftTemporaries(const std::vector<std::string>& paths) const {
  if (!is_open()) return;
  const std::uint64_t own = OwnProcessId();
  // A set, so that a folder shared by many paths is listed once.
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    std::string rest;
    if (!Below(path, &rest)) continue;
    const std::size_t last = path.find_last_of("\\/");
    if (last != std::string::npos) folders.insert(path.substr(0, last));
  }
  for (const std::string& folder : folders) {
    // The listing only names the candidates: each deletion goes through
    // this folder's handle, with no link followed on the way, so that a
    // folder listed through a link loses nothing.
    for (const FolderEntry& entry : ListFolder(folder)) {
      if (entry.is_folder || entry.is_link) continue;
      const std::optional<std::uint64_t> owner = TemporaryOwner(entry.name);
      // An id may have passed to an unrelated running process; the file then stays until a later
      // call finds that process gone.
      if (!owner || *owner == own || ProcessIsAlive(*owner)) continue;
      // The folder keeps the spelling it had in `paths`, so Below() accepts the joined name. A
      // deletion that fails does not stop the others.
      Delete(folder + std::string(1, PathSeparator()) + entry.name);
    }
  }
}

}  // namespace vandrel
