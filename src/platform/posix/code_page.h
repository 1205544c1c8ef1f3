// The POSIX side of TextIsUtf8 (platform/code_page.h), uncached for tests.
#pragma once

namespace vandrel::posix {

// True when the character set of the LC_CTYPE locale that the environment
// names now (LC_ALL, then LC_CTYPE, then LANG) is UTF-8. False for the "C"
// locale, and when the named locale is not installed.
bool LocaleCharsetIsUtf8();

}  // namespace vandrel::posix
