#include "platform/system_kind.h"

namespace vandrel {

SystemKind ThisSystem() { return SystemKind::kPosix; }

std::string_view SystemHelpSwitch() { return {}; }

// "/home/you/x" is a path, not a switch.
std::string_view OptionStarts() { return "-"; }

}  // namespace vandrel
