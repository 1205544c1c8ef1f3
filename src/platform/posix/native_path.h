// Shared by the POSIX files: how a path the tool forms becomes the name that
// is handed to the system. The tool writes paths as they are written on
// Windows: with "\" and in any letter case, since the file systems there
// ignore it.
#pragma once

#include <string>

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
// this costs one lstat(); folders are listed only on a miss.
std::string ResolvePath(const std::string& path);

// While KeepListings(true) is in force (calls pair with KeepListings(false)),
// a folder read for a case twin is not read again as long as its device,
// inode and times stay as they were, and the tool's own changes are told
// with NoteCreated() and NoteRemoved() (`resolved` as ResolvePath() gave it)
// so that they do not cost a new reading either. Outside of it every lookup
// reads the folder.
void KeepListings(bool keep);
void NoteCreated(const std::string& resolved);
void NoteRemoved(const std::string& resolved);

}  // namespace vandrel::posix
