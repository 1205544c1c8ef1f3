#include "platform/code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <string>

#include "platform/posix/code_page.h"

namespace vandrel {

namespace posix {

bool LocaleCharsetIsUtf8() {
  // A locale object of our own rather than setlocale(): the process keeps
  // the "C" locale for everything else it does.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  for (char& c : codeset)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return codeset == "UTF-8" || codeset == "UTF8";
}

}  // namespace posix

bool TextIsUtf8() {
  static const bool utf8 = posix::LocaleCharsetIsUtf8();
  return utf8;
}

// Viewers here take UTF-8 without a mark, which would show as a stray
// character in some of them.
NotesEncoding SystemNotesEncoding() { return TextIsUtf8() ? NotesEncoding::kUtf8 : NotesEncoding::kCp1251; }

std::string NotesSystemText(std::string_view bytes, NotesEncoding /*encoding*/) { return std::string(bytes); }

}  // namespace vandrel
