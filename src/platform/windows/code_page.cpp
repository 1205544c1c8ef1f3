#include "platform/code_page.h"

#include <windows.h>

#include <string>

namespace vandrel {

// The console texts stay code page 866 bytes here: the console layer writes
// them as they are where the console shows code page 866, and as Unicode
// where it shows another (see std_streams.cpp).
bool TextIsUtf8() { return false; }

// Notepad reads a file without a mark in the ANSI code page, so the notes
// keep code page 1251 where that is the system's; elsewhere the mark tells
// Notepad that they are UTF-8.
NotesEncoding SystemNotesEncoding() {
  return GetACP() == 1251 ? NotesEncoding::kCp1251 : NotesEncoding::kUtf8WithByteOrderMark;
}

// The ANSI names of the system, through UTF-16, into UTF-8. A name that does
// not convert (which the system's own names always do) stays as it is.
std::string NotesSystemText(std::string_view bytes, NotesEncoding encoding) {
  if (encoding == NotesEncoding::kCp1251 || bytes.empty()) return std::string(bytes);
  const int size = static_cast<int>(bytes.size());
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::string(bytes);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), wide_size);
  const int utf8_size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (utf8_size <= 0) return std::string(bytes);
  std::string utf8(static_cast<std::size_t>(utf8_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(), utf8_size, nullptr, nullptr);
  return utf8;
}

}  // namespace vandrel
