#include "finish/notes.h"

#include <string>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/fixed_names.h"
#include "platform/process.h"
#include "platform/text_file_writer.h"

namespace vandrel {

void WriteNotesFile(NotesEncoding encoding) {
  TextFileWriter notes = TextFileWriter::OpenNew(std::string(kNotesFile));
  notes.Write(NotesPreamble(encoding));
  // The folder is the system's text, in the notes' encoding.
  notes.Write(NotesRussian("Библиотека KOL скомпилирована в ", encoding));
  notes.Write(NotesSystemText(JoinPath(CurrentDir(), kOutputFolder), encoding));
  notes.EndLine();
  for (std::string_view line : {
           " ",
           "Скопируйте ее в нужный Вам каталог,",
           "и отредактируйте файл настроек FPC ' fpc.cfg', добавьте в него строку -Fu(путь, где находится библиотека).",
           "Между FuC и путем не должно быть пробелов, примерно так: -FuC:\\mylibs.",
           " ",
           "Теперь библиотека KOL готова к использованию совместно с FPC!",
       }) {
    notes.Write(NotesRussian(line, encoding));
    notes.EndLine();
  }
  // Closed before the viewer starts, so that it can open the file freely.
  notes.Close();
}

void WriteNotes(ConsoleOut& out) {
  WriteNotesFile(SystemNotesEncoding());
  out.Flush();
  RunProgram(kViewerProgram, kNotesFile);
}

}  // namespace vandrel
