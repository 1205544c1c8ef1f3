// The installation notes: a short Russian text that says where the compiled
// library lies and how to make the compiler find it, shown in Notepad.
#pragma once

#include "platform/code_page.h"
#include "platform/console.h"

namespace vandrel {

// Writes the notes file anew in the current folder: seven lines in
// `encoding` (code page 1251, or UTF-8 with or without the byte-order mark in
// front), each ended by CR LF; the first names the current folder's
// "portedlib". Fails as the text-file writer does.
void WriteNotesFile(NotesEncoding encoding);

// Writes the notes file in the system's encoding (SystemNotesEncoding),
// then shows it in the viewer and waits until the viewer is closed; the
// viewer's exit status is ignored.
void WriteNotes(ConsoleOut& out);

}  // namespace vandrel
