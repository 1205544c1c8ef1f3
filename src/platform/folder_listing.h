// The entries of one folder, for the reports that look at what a folder
// holds (`vandrel --check`, `vandrel --write-lists`), and for the
// temporaries that killed runs left in the output folder.
#pragma once

#include <string>
#include <vector>

namespace vandrel {

struct FolderEntry {
  std::string name;        // the entry's own name, no folder part
  bool is_folder = false;  // a folder itself, not a link to one
  bool is_link = false;    // a symbolic link (on Windows a reparse point)
  // A plain file, or a link that leads to one; not a folder, a pipe, a
  // device, a socket, or a link that leads nowhere or round in a loop.
  bool is_file = false;
};

// The entries of `folder` (a path as the file-system queries take it; empty
// for the current folder), without "." and "..", sorted by name byte for
// byte; a link is listed as what it is, and followed only to tell is_file.
// Empty when the folder cannot be listed.
std::vector<FolderEntry> ListFolder(const std::string& folder);

// Whether the entry `name` of `folder` (as ListFolder takes it) leads, by
// its links, to a file that is not in that folder or a folder below it;
// also true when where it leads cannot be told.
bool LeadsOutside(const std::string& folder, const std::string& name);

}  // namespace vandrel
