#include "platform/system_kind.h"

namespace vandrel {

SystemKind ThisSystem() { return SystemKind::kWindows; }

std::string_view SystemHelpSwitch() { return "/?"; }

std::string_view OptionStarts() { return "-/"; }

}  // namespace vandrel
