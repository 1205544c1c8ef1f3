// The Russian texts are written in the sources as UTF-8 and handed to the
// console in code page 866 and to Notepad in code page 1251.
#pragma once

#include <string>
#include <string_view>

namespace vandrel {

// ASCII passes unchanged; Cyrillic letters (А..я, Ё, ё) map to the code page.
// Any other character is a mistake in the program's own texts and throws
// std::invalid_argument.
std::string ToCp866(std::string_view utf8);
std::string ToCp1251(std::string_view utf8);

}  // namespace vandrel
