// Shared by the POSIX files: how a path the tool forms becomes the name that
// is handed to the system. The tool writes paths as they are written on
// Windows: with "\" and in any letter case, since the file systems there
// ignore it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::posix {

// `path` with every "\" turned into "/".
std::string NativePath(const std::string& path);

// NativePath(path), and then, when that names no entry, resolved one
// component at a time the way a file system that ignores letter case would:
// a component that is missing as written becomes the entry of its folder
// whose name is equal ignoring ASCII case (the first in byte order when there
// are several). A component that matches nothing keeps its name, and so do
// all after it: a file or folder about to be created gets the name as
// written, in the folder its resolved parent names. Absolute paths, empty
// components, "." and ".." pass unchanged. When the path exists as written
// this costs one lstat(); a folder is read only on a miss, and afresh each
// time, so that a name another program has just made is found.
std::string ResolvePath(const std::string& path);

// The names in `folder` ("." and ".." left out); false when it cannot be
// read.
bool ListFolder(const std::string& folder, std::vector<std::string>* names);

}  // namespace vandrel::posix
