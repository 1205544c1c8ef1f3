#include "platform/code_page.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "platform/posix/code_page.h"

namespace vandrel {

namespace posix {

namespace {

bool IsUtf8(std::string_view charset) {
  return EqualIgnoringAsciiCase(charset, "utf-8") || EqualIgnoringAsciiCase(charset, "utf8");
}

// The name of the LC_CTYPE locale as the environment gives it: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view NamedLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// The character set part of a locale name, language_TERRITORY.charset@modifier.
std::string_view CharsetOfName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view charset = name.substr(dot + 1);
  return charset.substr(0, charset.find('@'));
}

}  // namespace

bool LocaleCharsetIsUtf8() {
  // A locale object of our own rather than setlocale(): the process keeps
  // the "C" locale for everything else it does.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale != static_cast<locale_t>(0)) {
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return IsUtf8(codeset);
  }
  // The named locale is not installed (a ru_RU.UTF-8 on a system that has
  // only C.UTF-8, say), yet the terminal that the user set it for still
  // reads what the name says.
  return IsUtf8(CharsetOfName(NamedLocale()));
}

}  // namespace posix

bool TextIsUtf8() {
  static const bool utf8 = posix::LocaleCharsetIsUtf8();
  return utf8;
}

// Viewers here take UTF-8 without a mark, which would show as a stray
// character in some of them.
NotesEncoding SystemNotesEncoding() { return TextIsUtf8() ? NotesEncoding::kUtf8 : NotesEncoding::kCp1251; }

NotesFolderText NotesFolder(std::string_view path) {
  const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return {ascii ? SystemNotesEncoding() : NotesEncoding::kUtf8, std::string(path)};
}

}  // namespace vandrel
