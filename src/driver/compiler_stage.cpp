#include "driver/compiler_stage.h"

#include <string>
#include <vector>

#include "platform/fixed_names.h"
#include "platform/process.h"
#include "platform/usage_system.h"

namespace vandrel {

int RunCompilerStage(ConsoleOut& out) {
  // The compiler writes to the same console; what we wrote comes first.
  out.Flush();
  const std::vector<std::string_view> hint = CompilerNotFoundLines();
  return RunProgram(kCompilerProgram, kCompilerArguments, std::vector<std::string>(hint.begin(), hint.end()));
}

}  // namespace vandrel
