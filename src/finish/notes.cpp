#include "finish/notes.h"

#include <string>
#include <string_view>
#include <vector>

#include "finish/unit_header.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "platform/held_folder.h"
#include "platform/process.h"
#include "text_files/text_file_writer.h"
#include "product/usage_system.h"
#include "product/viewer.h"

namespace vandrel {

namespace {

constexpr std::string_view kLastLine = "Теперь библиотека KOL готова к использованию совместно с FPC!";

// A line of Russian text with the folder's bytes, or a command, after it.
struct Line {
  std::string_view russian;
  std::string tail;  // the system's text, in the notes' encoding already
};

std::vector<Line> WindowsLines(const std::string& folder) {
  return {
      {"Библиотека KOL скомпилирована в ", folder},
      {" ", {}},
      {"Скопируйте ее в нужный Вам каталог,", {}},
      {"и отредактируйте файл настроек FPC ' fpc.cfg', добавьте в него строку -Fu(путь, где находится библиотека).",
       {}},
      {"Между FuC и путем не должно быть пробелов, примерно так: -FuC:\\mylibs.", {}},
      {" ", {}},
      {kLastLine, {}},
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
        {"Библиотека KOL установлена в ", folder},
        {" ", {}},
        {"Компилятор FPC сам ищет модули в этом каталоге, так что править fpc.cfg не нужно.", {}},
        {"Программа на KOL собирается командой:", {}},
        {"  ", "fpc " + target + " -Mdelphi prog.dpr" + other},
        {" ", {}},
        {kLastLine, {}},
    };
  }
  return {
      {"Библиотека KOL скомпилирована в ", folder},
      {" ", {}},
      {"Чтобы компилятор FPC находил ее сам, без правки fpc.cfg, выполните в этом каталоге vandrel --install.", {}},
      {"Или укажите каталог библиотеки в команде сборки, сразу после -Fu, без пробела:", {}},
      {"  ", "fpc " + target + " -Mdelphi -Fu" + folder + " prog.dpr" + other},
      {" ", {}},
      {kLastLine, {}},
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
    notes.Write(NotesRussian(line.russian, place.encoding));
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
