// The installation notes: a short Russian text that says where the compiled
// library lies and how to make the compiler find it, shown in Notepad.
#pragma once

#include <string>

#include "platform/console.h"

namespace vandrel {

// The library that the notes tell of.
struct NotesLibrary {
  // Its folder as text (see CurrentDirText): portedlib below the current
  // folder after a run, the install folder after `vandrel --install`.
  std::string folder;
  bool installed = false;
  // The target its units were built for ("x86_64-win64"); empty when they
  // do not tell it.
  std::string target;
};

// The library a run leaves in portedlib below the current folder, its
// target read from its main unit's header.
NotesLibrary PortedLibrary();

// Writes the notes file anew in the current folder, seven lines each ended
// by CR LF, in the encoding that NotesFolder() chooses for the library's
// folder. Where the compiler builds for Windows (on Windows), the lines tell
// how to add the folder to fpc.cfg; elsewhere they give the command that
// builds a program for the library's target. Fails as the text-file writer
// does.
void WriteNotesFile(const NotesLibrary& library);

// Writes the notes file for PortedLibrary(), then shows it in the viewer and
// waits until the viewer is closed; the viewer's exit status is ignored.
void WriteNotes(ConsoleOut& out);

}  // namespace vandrel
