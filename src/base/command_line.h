// The command line that RunProgram hands to the system, and its splitting
// back into arguments for systems that pass them one by one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// `program` in double quotes, unless it already holds a double quote, in
// which case it is taken as it stands; then, when `arguments` is not empty, a
// blank and `arguments`.
std::string FormCommandLine(std::string_view program, std::string_view arguments);

// Splits a command line into arguments the way Windows programs commonly
// read theirs, reduced to two rules: a run of blanks (space, tab) outside
// double quotes separates arguments, and a double quote switches quoting on
// or off and is itself dropped, so "a b" is one argument and "" an empty one.
// A quote left open runs to the end. Backslashes are ordinary characters.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// Throws the EOSError failure "Failed to execute <command line> : <code>",
// with `hint` as the failure's hint.
[[noreturn]] void FailToExecute(const std::string& command_line, long long code, std::vector<std::string> hint = {});

}  // namespace vandrel
