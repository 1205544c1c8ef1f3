// The Russian texts are written in the sources as UTF-8; the console gets
// them in code page 866 and Notepad in code page 1251, converted when the
// program is compiled, by the conversion of code_page_tables.h. Where the
// user's system reads UTF-8 (a UTF-8 locale on POSIX) they stay UTF-8
// instead. On Windows the console layer shows the code page 866 texts as
// Unicode on a console of another code page, and the notes are UTF-8 with a
// byte-order mark where the system's ANSI code page is not 1251.
#pragma once

#include <string>
#include <string_view>

namespace vandrel {

// The way back from code page 866, to UTF-16 (on Windows) or UTF-32, by the
// table of code_page_tables.h: every byte is a character there.
std::wstring Cp866ToWide(std::string_view cp866);

// True when the user's console and text viewer read UTF-8: on POSIX when the
// character set of the locale that the environment names (LC_ALL, LC_CTYPE,
// LANG) is UTF-8; never on Windows, where the console texts stay code page
// 866 bytes and the console layer decides how to show them. Asked once; the
// process's own locale is left as it is.
bool TextIsUtf8();

// How the notes file carries its Russian texts for the system's viewer.
enum class NotesEncoding {
  kCp1251,
  kUtf8,
  // UTF-8 after the mark U+FEFF, by which Notepad knows UTF-8 on every
  // Windows, whatever its ANSI code page.
  kUtf8WithByteOrderMark,
};

// On POSIX UTF-8 when TextIsUtf8(), else code page 1251; on Windows code page
// 1251 when the system's ANSI code page is 1251, else UTF-8 with the mark.
NotesEncoding SystemNotesEncoding();

// The encoding of a notes file that names the folder `path`, and the
// folder's name in it. `path` is as CurrentDirText() and SearchedUnitsFolders()
// give it: UTF-8 on Windows, the system's bytes on POSIX. On Windows the
// notes are code page 1251 where that is the ANSI code page and it holds
// every character of the name, else UTF-8 with the mark: no character is
// ever lost to a "?". On POSIX they are in SystemNotesEncoding() while the
// name is ASCII; a name beyond ASCII makes them UTF-8, the encoding that
// file names have there, so that the file holds one encoding throughout.
struct NotesFolderText {
  NotesEncoding encoding;
  std::string folder;
};
NotesFolderText NotesFolder(std::string_view path);

// What the notes file starts with: the byte-order mark for
// kUtf8WithByteOrderMark, else nothing.
std::string_view NotesPreamble(NotesEncoding encoding);

}  // namespace vandrel
