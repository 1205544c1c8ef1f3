#include "finish/notes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "finish/unit_header.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "platform/held_folder.h"
#include "platform/process.h"
#include "text_files/text_file_writer.h"
#include "product/usage_system.h"
#include "product/messages.h"
#include "product/viewer.h"

namespace vandrel {

namespace {

using enum NotesTextId;

// A line of the notes: its Russian text, or none, then the folder's bytes,
// or a command.
struct Line {
  std::optional<NotesTextId> russian;
  std::string tail;  // the system's text, in the notes' encoding already
};

Line Text(NotesTextId id, std::string tail = {}) { return {id, std::move(tail)}; }
Line Plain(std::string text) { return {std::nullopt, std::move(text)}; }

std::vector<Line> WindowsLines(const std::string& folder) {
  return {
      Text(kCompiledIn, folder), Plain(" "), Text(kCopyIt), Text(kEditFpcCfg), Text(kNoBlankAfterFu), Plain(" "),
      Text(kReady),
  };
}

// The compiler's default target here is not Windows: the command names it.
std::vector<Line> CrossLines(const NotesLibrary& library, const std::string& folder) {
  const std::string switches = TargetSwitches(library.target);
  const std::string target = switches.empty() ? std::string("-Twin64") : switches;
  // Without the units' word, both Windows targets are shown.
  const std::string other = switches.empty() ? "   (Win32: -Twin32 -Pi386)" : "";
  if (library.installed) {
    return {
        Text(kInstalledIn, folder),
        Plain(" "),
        Text(kFindsUnitsItself),
        Text(kProgramCommand),
        Plain("  fpc " + target + " -Mdelphi prog.dpr" + other),
        Plain(" "),
        Text(kReady),
    };
  }
  return {
      Text(kCompiledIn, folder),
      Plain(" "),
      Text(kRunInstall),
      Text(kOrNameTheFolder),
      Plain("  fpc " + target + " -Mdelphi -Fu" + folder + " prog.dpr" + other),
      Plain(" "),
      Text(kReady),
  };
}

}  // namespace

NotesLibrary PortedLibrary() {
  NotesLibrary library;
  library.folder = JoinPath(CurrentDirText(), kOutputFolder);
  std::string reason;
  const HeldFolder folder = HeldFolder::Open(FoundPath(std::string(kOutputFolder)), false, &reason);
  std::string bytes;
  UnitHeader header;
  // The main unit's file as the compiler names it: kol.ppu, in lower case.
  if (folder.is_open() && folder.Read("kol.ppu", &bytes, &reason) && ReadUnitHeader(bytes, &header))
    library.target = KolTarget(header);
  return library;
}

void WriteNotesFile(const NotesLibrary& library) {
  const NotesFolderText place = NotesFolder(library.folder);
  const std::vector<Line> lines =
      CompilerBuildsForWindows() ? WindowsLines(place.folder) : CrossLines(library, place.folder);
  TextFileWriter notes = TextFileWriter::OpenNew(std::string(kNotesFile));
  notes.Write(NotesPreamble(place.encoding));
  for (const Line& line : lines) {
    if (line.russian) notes.Write(InNotesEncoding(*line.russian, place.encoding));
    notes.Write(line.tail);
    notes.EndLine();
  }
  // Closed before the viewer starts, so that it can open the file freely.
  notes.Close();
}

void WriteNotes(ConsoleOut& out) {
  WriteNotesFile(PortedLibrary());
  out.Flush();
  RunProgram(kViewerProgram, kNotesFile, {}, ViewerStandIns());
}

}  // namespace vandrel
