#include "platform/code_page.h"

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"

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

namespace {

using windows::Wide;

// The name in code page 1251; false when the code page lacks a character
// of it (no best fit: "e" for an accented letter would misname the folder).
bool InCp1251(const std::wstring& wide, std::string* bytes) {
  if (wide.empty()) {
    bytes->clear();
    return true;
  }
  const int size = static_cast<int>(wide.size());
  BOOL lost = FALSE;
  const int out_size =
      WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lost);
  if (out_size <= 0 || lost) return false;
  bytes->assign(static_cast<std::size_t>(out_size), '\0');
  WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes->data(), out_size, nullptr, &lost);
  return !lost;
}

}  // namespace

NotesFolderText NotesFolder(std::string_view path) {
  NotesFolderText text{SystemNotesEncoding(), std::string()};
  if (text.encoding == NotesEncoding::kCp1251 && InCp1251(Wide(path), &text.folder)) return text;
  return {NotesEncoding::kUtf8WithByteOrderMark, std::string(path)};
}

}  // namespace vandrel
