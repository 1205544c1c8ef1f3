// Which units the compiler has: the folders of its units, as it names them
// when asked to tell its settings. A unit of the library with the name of
// one of them is a candidate for the prefix (make_lists.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// A source that names no file of its own (no such folder), so that the
// compiler only reports its settings and then stops, writing nothing.
inline constexpr std::string_view kUnitFoldersProbe = "-vt vandrel-probe-none\\none.pas";

// The folders of the "Using unit path:" lines in the compiler's verbose
// output, in order.
std::vector<std::string> UnitFoldersFromOutput(std::string_view output);

}  // namespace vandrel
