/*
 * Lists the current folder once, in the constructor, and sorts its entries into two maps keyed by
 * lowered name: those that may be listed and those refused, with why. Find answers from the first
 * map and notes names that hit the second, so left_out is complete only after the lookups are
 * done. FindInclude and FindUnit try extensions in turn through Find.
 */
#include "lists/folder_files.h"

#include "base/ascii.h"
#include "platform/folder_listing.h"

namespace vandrel {

std::string StemOf(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

std::string ExtensionOf(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string() : LowerAscii(file.substr(dot));
}

bool IsUnitFile(std::string_view file) {
  const std::string extension = ExtensionOf(file);
  return extension == ".pas" || extension == ".pp";
}

FolderFiles::FolderFiles() {
  for (const FolderEntry& entry : ListFolder("")) {
    const std::string lowered = LowerAscii(entry.name);
    // The first entry of a lowered name settles it, even when refused: a folder Kol.pas listed
    // before a file kol.pas hides that file.
    if (by_lowered_.count(lowered) != 0 || refused_.count(lowered) != 0) continue;
    if (entry.is_folder) {
      refused_.emplace(lowered, Refused{entry.name, "a folder, not a file"});
    } else if (!entry.is_file) {
      refused_.emplace(lowered, Refused{entry.name, "not a plain file: a pipe, a device, a socket, a link to a "
                                                    "folder, or a link that leads nowhere or round in a loop"});
    } else if (entry.is_link && LeadsOutside("", entry.name)) {
      // A copy of it would bring a file from elsewhere into portedlib.
      refused_.emplace(lowered, Refused{entry.name, "a link that leads out of the library's folder"});
    } else {
      by_lowered_.emplace(lowered, entry.name);
    }
  }
}

std::optional<std::string> FolderFiles::Find(std::string_view name) {
  const std::string lowered = LowerAscii(name);
  const auto found = by_lowered_.find(lowered);
  if (found != by_lowered_.end()) return found->second;
  if (const auto refused = refused_.find(lowered); refused != refused_.end()) met_.insert(lowered);
  return std::nullopt;
}

std::vector<std::string> FolderFiles::left_out() const {
  std::vector<std::string> lines;
  for (const auto& [lowered, refused] : refused_) {
    // A refused folder is reported only when a name met it; a pipe or an outward link named like a
    // unit is reported even if nothing asked for it.
    const bool unit = !refused.folder() && IsUnitFile(lowered);
    if (met_.count(lowered) != 0 || unit) lines.push_back(refused.name + " (" + refused.why + ")");
  }
  return lines;
}

std::optional<std::string> FindInclude(FolderFiles& folder, const std::string& name) {
  std::optional<std::string> file = folder.Find(name);
  // The name defs is tried as defs, defs.inc, then defs.pas; a name with an extension gets no
  // second try.
  if (!file && ExtensionOf(name).empty()) file = folder.Find(name + ".inc");
  if (!file && ExtensionOf(name).empty()) file = folder.Find(name + ".pas");
  return file;
}

std::optional<std::string> FindUnit(FolderFiles& folder, const std::string& unit) {
  std::optional<std::string> file = folder.Find(unit + ".pas");
  if (!file) file = folder.Find(unit + ".pp");
  return file;
}

}  // namespace vandrel
