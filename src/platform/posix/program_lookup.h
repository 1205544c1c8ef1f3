// How the POSIX layer finds the program for a command line written for
// Windows, where a name such as "x.exe" is found as "x" too.
#pragma once

#include <string>
#include <vector>

namespace vandrel::posix {

// The parts of the environment that the lookup reads, passed in so that the
// rules can be tried without changing the process's own environment.
struct LookupEnvironment {
  std::string path;  // PATH; the system's default search path when unset
};

LookupEnvironment ProcessLookupEnvironment();

// The outcome of a lookup: the file to execute and the words that go before
// the command line's remaining arguments (the options of a stand-in); or,
// when nothing was found, the errno to report.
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

// FindProgram(), except that when `name` is not found, the first of
// `stand_ins` that is found is taken instead: each a program's name followed
// by its options, split as SplitCommandLine() splits (an empty one is passed
// over); its options become the leading arguments, as written. When none is
// found, the error is the one for `name`.
ResolvedProgram ResolveProgram(const std::string& name, const LookupEnvironment& environment,
                               const std::vector<std::string>& stand_ins);

// The words of a command line formed for Windows, as they are handed to the
// program: split as Windows splits them (at least the program's name, empty
// when there is none), the program's name with "/" for "\", and every other
// word that is not an option (one beginning with "-") resolved as the
// tool's own paths are. Options go out as written, so that a file whose
// name equals one of them but for letter case cannot change them.
std::vector<std::string> NativeCommandWords(const std::string& command_line);

}  // namespace vandrel::posix
