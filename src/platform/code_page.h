// The Russian texts are written in the sources as UTF-8 and handed to the
// console in code page 866 and to Notepad in code page 1251. Where the user's
// system reads UTF-8 (a UTF-8 locale on POSIX) they stay UTF-8 instead.
#pragma once

#include <string>
#include <string_view>

namespace vandrel {

// ASCII passes unchanged; Cyrillic letters (А..я, Ё, ё) map to the code page.
// Any other character is a mistake in the program's own texts and throws
// std::invalid_argument.
std::string ToCp866(std::string_view utf8);
std::string ToCp1251(std::string_view utf8);

// True when the user's console and text viewer read UTF-8: on POSIX when the
// character set of the locale that the environment names (LC_ALL, LC_CTYPE,
// LANG) is UTF-8; never on Windows. Asked once; the process's own locale is
// left as it is.
bool TextIsUtf8();

// A Russian console text: `utf8` unchanged when `as_utf8`, else ToCp866. The
// same characters are accepted either way, so a text that the code page
// cannot carry throws in every locale. The one-argument form asks
// TextIsUtf8().
std::string ConsoleRussian(std::string_view utf8, bool as_utf8);
std::string ConsoleRussian(std::string_view utf8);

// A Russian text of the notes file: `utf8` unchanged when `as_utf8`, else
// ToCp1251; otherwise as ConsoleRussian.
std::string NotesRussian(std::string_view utf8, bool as_utf8);
std::string NotesRussian(std::string_view utf8);

}  // namespace vandrel
