// The installation notes: a short Russian text that says where the compiled
// library lies and how to make the compiler find it, shown in Notepad.
#pragma once

#include "platform/console.h"

namespace vandrel {

// Writes the notes file anew in the current folder: seven lines in code page
// 1251 (UTF-8 where the system reads UTF-8, see NotesRussian), each ended by
// CR LF; the first names the current folder's "portedlib". Fails as the
// text-file writer does.
void WriteNotesFile();

// Writes the notes file, then shows it in the viewer and waits until the
// viewer is closed; the viewer's exit status is ignored.
void WriteNotes(ConsoleOut& out);

}  // namespace vandrel
