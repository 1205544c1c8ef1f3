// How the POSIX layer finds the program for a command line written for
// Windows, where "fpc.exe" and "notepad.exe" are names in the search order.
#pragma once

#include <string>
#include <vector>

namespace vandrel::posix {

// The parts of the environment that the lookup reads, passed in so that the
// rules can be tried without changing the process's own environment.
struct LookupEnvironment {
  std::string path;    // PATH; the system's default search path when unset
  std::string visual;  // VISUAL, empty when unset
  std::string editor;  // EDITOR, empty when unset
};

LookupEnvironment ProcessLookupEnvironment();

// The outcome of a lookup: the file to execute and the words that go before
// the command line's remaining arguments (the options of a viewer named by
// VISUAL or EDITOR); or, when nothing was found, the errno to report.
struct ResolvedProgram {
  std::string file;
  std::vector<std::string> leading_arguments;
  int error = 0;
};

// A name that holds a "/" is a path and is used as it stands; any other name
// is searched in the folders of PATH in order (an empty entry being the
// current folder). A name ending in ".exe", in any letter case, that is not
// found is then looked up again without it. Only a regular file that may be
// executed counts; when none is found the error is EACCES if some candidate
// was there but could not be executed, else ENOENT.
ResolvedProgram FindProgram(const std::string& name, const std::string& search_path);

// FindProgram(), except that the viewer, kViewerProgram ("notepad.exe", in
// any letter case), when neither it nor "notepad" is found, falls back to
// the viewer named by VISUAL, then by EDITOR (each a program name followed
// by its options, split at blanks), then to less (with -X, so that the notes
// stay on the screen after it ends, and -f, so that it shows the file
// without asking whether to open what it takes for a binary file), then to
// more: the first of them that is found.
ResolvedProgram ResolveProgram(const std::string& name, const LookupEnvironment& environment);

// The words of a command line formed for Windows, as they are handed to the
// program: split as Windows splits them (at least the program's name, empty
// when there is none), the program's name with "/" for "\", and every other
// word that is not an option (one beginning with "-") resolved as the
// tool's own paths are. Options go out as written, so that a file whose
// name equals one of them but for letter case cannot change them.
std::vector<std::string> NativeCommandWords(const std::string& command_line);

}  // namespace vandrel::posix
