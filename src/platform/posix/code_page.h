// The POSIX side of TextIsUtf8 (platform/code_page.h), uncached for tests.
#pragma once

namespace vandrel::posix {

// True when the character set of the LC_CTYPE locale that the environment
// names now (the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty) is UTF-8. False for the "C" locale. When the named locale is not
// installed, the character set is the one in its name ("ru_RU.UTF-8",
// "xx_XX.utf8@euro").
bool LocaleCharsetIsUtf8();

}  // namespace vandrel::posix
