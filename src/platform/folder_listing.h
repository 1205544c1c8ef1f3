// The entries of one folder, for the reports that look at what a folder
// holds (`vandrel --check`, `vandrel --write-lists`). The run itself never
// lists a folder for this.
#pragma once

#include <string>
#include <vector>

namespace vandrel {

struct FolderEntry {
  std::string name;        // the entry's own name, no folder part
  bool is_folder = false;  // a folder itself, not a link to one
};

// The entries of `folder` (a path as the file-system queries take it),
// without "." and "..", sorted by name byte for byte; a link is listed as
// what it is, never followed. Empty when the folder cannot be listed.
std::vector<FolderEntry> ListFolder(const std::string& folder);

}  // namespace vandrel
