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
// or cannot be created; then `reason`, when given, gets the system's own
// words for why ("Permission denied", say).
bool CreateDir(const std::string& path, std::string* reason = nullptr);

// The identity of the file or folder the path names (a link is followed);
// false when there is none or the system does not tell it. (What lies in
// the output folder is looked at through platform/output_folder.h.)
bool IdentifyEntry(const std::string& path, FileIdentity* identity);

// The name under which the tool creates a file of its own: on POSIX with the
// last part of `name` in lower case ("A" to "Z" only), since Free Pascal
// looks for a unit's file in lower case where letter case counts, so that any
// spelling of the unit in a uses clause finds it; on Windows `name` as it is.
std::string LocalFileName(std::string_view name);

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

// A path as the system may find it where letter case does not count and
// either separator goes: lowered, with "/" for every "\". Two paths that
// fold alike may name one file.
std::string FoldedPath(std::string_view path);

}  // namespace vandrel
