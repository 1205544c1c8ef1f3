// Starting another program to ask it something, and taking what it prints.
// (process.h starts the programs of a run, which share the tool's console.)
#pragma once

#include <string>
#include <string_view>

namespace vandrel {

// Starts `program` with `arguments` as RunProgram() does (the same command
// line, lookup and current folder), but with its standard output and
// standard error going into `*output` together and its standard input
// empty, waits until it ends and sets `*status` to its exit status. False,
// with nothing started, when the program is not found or cannot be
// started: the caller is asking whether it is there. Fails with EOSError
// "Failed to execute %s : %d" when the output cannot be read or the program
// not waited for.
bool CaptureProgramOutput(std::string_view program, std::string_view arguments, std::string* output, int* status);

}  // namespace vandrel
