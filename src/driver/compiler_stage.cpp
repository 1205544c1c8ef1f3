#include "driver/compiler_stage.h"

#include "platform/fixed_names.h"
#include "platform/process.h"

namespace vandrel {

void RunCompilerStage(ConsoleOut& out) {
  // The compiler writes to the same console; what we wrote comes first.
  out.Flush();
  RunProgram(kCompilerProgram, kCompilerArguments);
}

}  // namespace vandrel
