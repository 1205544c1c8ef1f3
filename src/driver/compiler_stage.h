// The compiler run on the adapted main unit, once every source is rewritten.
#pragma once

#include "platform/console.h"

namespace vandrel {

// Runs the compiler in the tool's console, waits for it and returns its exit
// status; the run driver decides what follows. Fails as RunProgram does when
// the compiler cannot be started; when it is not found, the failure's hint
// says so and where to get it.
int RunCompilerStage(ConsoleOut& out);

}  // namespace vandrel
