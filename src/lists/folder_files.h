// The library's folder (the current folder) as the lists see it: which of
// its entries may be listed, found by a name in any letter case, and why
// the others may not. Only plain files are listed, and a link only when it
// leads to one inside the folder: a folder, a pipe, a device, a link that
// leads nowhere, and a link out of the folder are left out with a reason.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// A file's name up to its last ".", and from it (lowered; empty for a
// name without one).
std::string StemOf(std::string_view file);
std::string ExtensionOf(std::string_view file);
// Whether the name is that of a unit's source: NAME.pas or NAME.pp.
bool IsUnitFile(std::string_view file);

// The entries of the folder by their lowered names: the files that may be
// listed, and for the others a name could mean, why not. Where two names
// differ in letter case only, the first in byte order is taken.
class FolderFiles {
 public:
  FolderFiles();
  // The file of that name, ignoring letter case; none for a name of no
  // entry, or of one that may not be listed, which is then kept for
  // left_out().
  std::optional<std::string> Find(std::string_view name);
  const std::map<std::string, std::string>& all() const { return by_lowered_; }
  // The entries that a name met, and the units of the folder, that may not
  // be listed, each with why.
  std::vector<std::string> left_out() const;

 private:
  struct Refused {
    std::string name;
    std::string why;
    bool folder() const { return why.starts_with("a folder"); }
  };
  std::map<std::string, std::string> by_lowered_;
  std::map<std::string, Refused> refused_;
  std::set<std::string> met_;  // lowered
};

// The file of the folder that an include directive names: as written, or
// with ".inc" or ".pas" for a name without an extension.
std::optional<std::string> FindInclude(FolderFiles& folder, const std::string& name);

// The file of a unit that a uses clause names: NAME.pas, else NAME.pp.
std::optional<std::string> FindUnit(FolderFiles& folder, const std::string& unit);

}  // namespace vandrel
