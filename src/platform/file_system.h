// File-system queries. Paths are byte strings relative to the current folder,
// formed with the Windows separator "\" and compared ignoring letter case, as
// on Windows; on POSIX every "\" is handed to the system as "/" and a name
// missing as written is matched ignoring ASCII case (posix/native_path.h).
// None of these functions fails: they answer false instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "platform/os_file.h"

namespace vandrel {

// True when the path names an existing entry that is not a folder (hidden,
// system and read-only files count).
bool FileExists(const std::string& path);

// True only when the path names an existing folder.
bool DirectoryExists(const std::string& path);

// Creates one folder, no missing parents. False when the name already exists
// or cannot be created; then `reason`, when given, gets the system's own
// words for why ("Permission denied", say).
bool CreateDir(const std::string& path, std::string* reason = nullptr);

// Deletes one file. False for a missing, read-only or in-use file, or a
// folder. Where the system tells letter case apart (POSIX), the file's own
// name is taken exactly as written (the folders on the way are still found
// ignoring case): the tool deletes only the copies it names itself.
bool DeleteFile(const std::string& path);

// The identity of the file or folder the path names (a link is followed);
// false when there is none or the system does not tell it.
bool IdentifyEntry(const std::string& path, FileIdentity* identity, NameMatch match = NameMatch::kIgnoringCase);

// The name under which the tool creates a file of its own: on POSIX with the
// last part of `name` in lower case ("A" to "Z" only), since Free Pascal
// looks for a unit's file in lower case where letter case counts, so that any
// spelling of the unit in a uses clause finds it; on Windows `name` as it is.
std::string LocalFileName(std::string_view name);

// Where the system tells letter case apart (POSIX): deletes, as DeleteFile()
// does, every plain file beside one of `paths` whose name differs from that
// path's name in letter case only (a copy that an earlier run left in another
// case, say), so that the file of each path is the only one of its name.
// Files whose identity is in `spared` stay. Each folder is read once, at the
// call. Where the system ignores letter case there are no such files.
void DeleteCaseTwins(const std::vector<std::string>& paths, const std::vector<FileIdentity>& spared);

// The path as the queries above find it: where the system tells letter case
// apart (POSIX), with every part that is missing as written replaced by the
// entry it is found as; elsewhere the path itself. A folder found once this
// way need not be looked for again for every path below it.
std::string FoundPath(const std::string& path);

// The full path of the current folder as the system reports it: no trailing
// separator except at a root, which the system reports with it.
std::string CurrentDir();

// The separator this system's paths use: "\" on Windows, "/" on POSIX. Paths
// that the tool forms itself are joined with it.
char PathSeparator();

// `folder` + separator + `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace vandrel
