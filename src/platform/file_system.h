// File-system queries. Paths are byte strings relative to the current folder,
// formed with the Windows separator "\" and compared ignoring letter case, as
// on Windows; on POSIX every "\" is handed to the system as "/" and a name
// missing as written is matched ignoring ASCII case (posix/native_path.h).
// None of these functions fails: they answer false instead.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace vandrel {

// True when the path names an existing entry that is not a folder (hidden,
// system and read-only files count).
bool FileExists(const std::string& path);

// True only when the path names an existing folder.
bool DirectoryExists(const std::string& path);

// Creates one folder, no missing parents. False when the name already exists
// or cannot be created.
bool CreateDir(const std::string& path);

// Deletes one file. False for a missing, read-only or in-use file, or a
// folder.
bool DeleteFile(const std::string& path);

// The identity of the file or folder the path names (a link is followed);
// false when there is none or the system does not tell it.
bool IdentifyEntry(const std::string& path, FileIdentity* identity);

// The full path of the current folder as the system reports it: no trailing
// separator except at a root, which the system reports with it.
std::string CurrentDir();

// The separator this system's paths use: "\" on Windows, "/" on POSIX. Paths
// that the tool forms itself are joined with it.
char PathSeparator();

// `folder` + separator + `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

// While one of these lives, the tool relies on the folders it writes in
// being changed by its own hand: where names written in another letter case
// are resolved by reading a folder's names (POSIX), a folder read once is not
// read again for each new file while its times say it is unchanged, and the
// files the tool creates are added to what it knows. Without one, every such
// lookup reads the folder. Where the system itself ignores letter case, it
// changes nothing.
class KeptFolderListings {
 public:
  KeptFolderListings();
  ~KeptFolderListings();
  KeptFolderListings(const KeptFolderListings&) = delete;
  KeptFolderListings& operator=(const KeptFolderListings&) = delete;
};

}  // namespace vandrel
