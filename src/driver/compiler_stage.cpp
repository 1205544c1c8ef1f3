#include "driver/compiler_stage.h"

#include <string>
#include <vector>

#include "base/ascii.h"
#include "product/fixed_names.h"
#include "platform/process.h"
#include "platform/program_output.h"
#include "product/usage_system.h"

namespace vandrel {

int RunCompilerStage(ConsoleOut& out) {
  // The compiler writes to the same console; what we wrote comes first.
  out.Flush();
  const std::vector<std::string_view> hint = CompilerNotFoundLines();
  return RunProgram(kCompilerProgram, kCompilerArguments, std::vector<std::string>(hint.begin(), hint.end()));
}

namespace {

// A source in no folder that exists: the compiler reads its configuration,
// reports its settings and stops, writing nothing.
constexpr std::string_view kSettingsArguments = "-vi vandrel-probe-none\\none.pas";

}  // namespace

std::vector<std::string> FailedBuildHints(std::string_view settings, std::span<const std::string_view> windows_units) {
  std::vector<std::string> hints;
  const std::string lowered = LowerAscii(settings);
  // "Illegal parameter: -Twin32": a compiler for one processor asked, by
  // its fpc.cfg, for a target of another.
  const std::size_t illegal = lowered.find("illegal parameter: -t");
  if (illegal != std::string::npos) {
    std::size_t end = illegal + 21;
    while (end < settings.size() && settings[end] != '\r' && settings[end] != '\n') ++end;
    hints.push_back("vandrel: hint: the compiler on PATH says \"" +
                    std::string(settings.substr(illegal, end - illegal)) +
                    "\": put the folder of the cross compiler for that target first on PATH");
    hints.push_back(
        "vandrel: hint: (vandrel-fpc-win64-units --target i386-win32 names it: the bin folder beside the units)");
  }
  if (lowered.find("target os: linux") != std::string::npos)
    hints.insert(hints.end(), windows_units.begin(), windows_units.end());
  return hints;
}

std::vector<std::string> AskFailedBuildHints() {
  std::string settings;
  int status = 0;
  if (!CaptureProgramOutput(kCompilerProgram, kSettingsArguments, &settings, &status)) return {};
  const std::vector<std::string_view> windows_units = WindowsUnitsLines();
  return FailedBuildHints(settings, windows_units);
}

}  // namespace vandrel
