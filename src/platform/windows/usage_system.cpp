#include "platform/usage_system.h"

namespace vandrel {

std::string_view SystemHelpSwitch() { return "/?"; }

std::vector<std::string_view> ManualLines() {
  // The .zip unpacks vandrel.exe and the README side by side.
  return {"The manual: README.md, in the folder of vandrel.exe."};
}

}  // namespace vandrel
