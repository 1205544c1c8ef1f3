// Test code: the code page bytes of the tool's Russian texts, as the console
// and the notes carry them where the system does not read UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace vandrel::testing {

inline std::string ToCp866(std::string_view utf8) { return ConsoleRussian(utf8, /*as_utf8=*/false); }
inline std::string ToCp1251(std::string_view utf8) { return NotesRussian(utf8, NotesEncoding::kCp1251); }

}  // namespace vandrel::testing
