// The compiler run on the adapted main unit, once every source is rewritten.
#pragma once

#include "platform/console.h"

namespace vandrel {

// Runs the compiler in the tool's console and waits for it. Its exit status
// is not looked at: the run goes on whether or not the build succeeded. Fails
// as RunProgram does when the compiler cannot be started.
void RunCompilerStage(ConsoleOut& out);

}  // namespace vandrel
