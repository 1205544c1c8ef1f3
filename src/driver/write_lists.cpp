#include "driver/write_lists.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/compiler_units.h"
#include "lists/folder_files.h"
#include "lists/make_lists.h"
#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "platform/program_output.h"
#include "text_files/text_file_writer.h"

namespace vandrel {

namespace {

// Both lists are made in full under temporary names before either is put
// in its place, so that a list that cannot be written or replaced (a
// read-only renfiles.txt, a full disk) leaves both as they were.
void SaveLists(const std::vector<std::string>& need, const std::vector<std::string>& rename) {
  TextFileWriter need_writer = TextFileWriter::OpenNew(std::string(kNeedListFile));
  TextFileWriter rename_writer = TextFileWriter::OpenNew(std::string(kRenameListFile));
  for (auto [writer, lines] : {std::pair{&need_writer, &need}, std::pair{&rename_writer, &rename}}) {
    for (const std::string& line : *lines) {
      writer->Write(line);
      writer->EndLine();
    }
    writer->Flush();
  }
  need_writer.Close();
  rename_writer.Close();
}

}  // namespace

int WriteLists(ConsoleOut& out, ErrorOut& err, bool overwrite) {
  for (std::string_view list : {kNeedListFile, kRenameListFile}) {
    if (!overwrite && FileExists(std::string(list))) {
      err.WriteLine("vandrel: " + std::string(list) +
                     " exists already; vandrel --write-lists --force writes over both lists");
      return kListsNotWritten;
    }
  }
  if (!FolderFiles().Find(kMainUnit)) {
    err.WriteLine("vandrel: there is no " + std::string(kMainUnit) +
                   " in this folder: run vandrel --write-lists in the library's folder");
    return kListsNotWritten;
  }

  // The compiler's units.
  std::string output;
  int status = 0;
  std::vector<std::string> unit_folders;
  if (!CaptureProgramOutput(kCompilerProgram, kUnitFoldersProbe, &output, &status)) {
    err.WriteLine("vandrel: the compiler " + std::string(kCompilerProgram) +
                   " was not found, so no unit is renamed for a clash with one of its units");
  } else {
    unit_folders = UnitFoldersFromOutput(output);
    if (unit_folders.empty())
      err.WriteLine("vandrel: the compiler named no unit folders, so no unit is renamed for a clash with one of its units");
  }
  // The prefix that a run's plan gives the renamed units.
  const LibraryLists lists = MakeLists(unit_folders, kRenamePrefix);
  for (const std::string& line : lists.report) out.WriteLine(line);
  SaveLists(lists.need, lists.rename);
  out.WriteLine("Wrote " + std::string(kNeedListFile) + " (" + std::to_string(lists.need.size()) + (lists.need.size() == 1 ? " file) and " : " files) and ") +
                std::string(kRenameListFile) + " (" + std::to_string(lists.rename.size()) +
                (lists.rename.size() == 1 ? " unit)." : " units).") + " Run vandrel --check to see what the rewriting will do.");
  // A few are told in full; the reasons above tell them all.
  constexpr std::size_t kWarningsTold = 5;
  for (std::size_t i = 0; i < lists.warnings.size() && i < kWarningsTold; ++i) err.WriteLine(lists.warnings[i]);
  if (lists.warnings.size() > kWarningsTold)
    err.WriteLine("vandrel: warning: and " + std::to_string(lists.warnings.size() - kWarningsTold) +
                  " more renames change names of the library: see the reasons above");
  return kListsWritten;
}

}  // namespace vandrel
