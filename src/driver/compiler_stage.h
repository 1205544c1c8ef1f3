// The compiler run on the adapted main unit, once every source is rewritten.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vandrel {

// Runs the compiler in the tool's console, waits for it and returns its exit
// status; the run driver decides what follows. Fails as RunProgram does when
// the compiler cannot be started; when it is not found, the failure's hint
// says so and where to get it.
int RunCompilerStage(ConsoleOut& out);

// The hints for a failed build, from what the compiler says of its settings
// (`settings`, its verbose output on a file that is not there): a target of
// Linux gets `windows_units` (the way to the Windows units; none where the
// tool runs on Windows), a target that the compiler cannot build for
// (`Illegal parameter: -Twin32`) the advice to put the cross compiler first
// on PATH. None when the settings show neither.
std::vector<std::string> FailedBuildHints(std::string_view settings, std::span<const std::string_view> windows_units);

// Asks the compiler for its settings, read from the same configuration
// files as the build, and returns FailedBuildHints() of them; none when the
// compiler cannot be asked.
std::vector<std::string> AskFailedBuildHints();

}  // namespace vandrel
