#include "product/viewer.h"

#include <cstdlib>

namespace vandrel {

std::vector<std::string> ViewerStandIns(SystemKind system, std::string_view visual, std::string_view editor) {
  if (system == SystemKind::kWindows) return {};
  return {std::string(visual), std::string(editor), "less -X -f", "more"};
}

std::vector<std::string> ViewerStandIns() {
  const char* visual = std::getenv("VISUAL");
  const char* editor = std::getenv("EDITOR");
  // getenv gives null for an unset variable, from which no string_view may be made.
  return ViewerStandIns(ThisSystem(), visual != nullptr ? visual : "", editor != nullptr ? editor : "");
}

}  // namespace vandrel
