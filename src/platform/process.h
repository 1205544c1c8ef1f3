// Starting another program in the tool's console and waiting for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// Starts `program` with `arguments` on the command line that
// FormCommandLine() builds, in the tool's console, current folder and
// environment, with no handle of the tool inherited, waits without a time
// limit until it ends and returns its exit status. Pending console output is
// the caller's to flush first.
//
// On Windows the system looks the program up in its usual order for a
// command line. On POSIX the command line is split back into arguments by
// SplitCommandLine(). An argument that begins with "-" is an option and goes
// out exactly as written; any other argument names a file: its "\" become "/"
// and it is matched ignoring letter case as the tool's own paths are (see
// posix/native_path.h). The program is looked up on PATH as named and then,
// for a name ending in ".exe", without it. A child ended by a signal returns
// 128 + the signal's number, as the shells report it.
//
// When `program` is not found, the first of `stand_ins` that is found runs
// instead: each a program's name and its options, split as a command line
// is (an empty one is passed over); the options, as written, go before
// `arguments`.
//
// Fails with EOSError "Failed to execute %s : %d" (the command line and the
// system's error code) when the program cannot be started or waited for;
// when the reason is that the program was not found, the failure carries
// `hint_if_not_found` as its hint.
int RunProgram(std::string_view program, std::string_view arguments,
               const std::vector<std::string>& hint_if_not_found = {},
               const std::vector<std::string>& stand_ins = {});

}  // namespace vandrel
