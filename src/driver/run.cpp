#include "driver/run.h"

#include <string>
#include <vector>

#include "driver/compiler_stage.h"
#include "finish/delete_prompt.h"
#include "finish/notes.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "rewrite/modify_file.h"
#include "rewrite/text_search.h"

namespace vandrel {

namespace {

constexpr std::string_view kBanner = "Tessmar's Vandrel for using with FPC. Vertion 0.99.5b";

// An English line, then its Russian twin (in the console's encoding) without a
// line end, then a wait for Enter: how every expected stop of the run is
// announced.
void StopWithMessage(ConsoleOut& out, ConsoleIn& in, std::string_view english, std::string_view russian) {
  out.WriteLine(english);
  out.WriteRussian(russian);
  in.WaitForEnter();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool CheckFiles(const LineList& need_list) {
  for (const std::string& entry : need_list.lines())
    if (!FileExists(entry)) return false;
  return true;
}

bool LeavesOutputFolder(std::string_view entry) {
  if (!entry.empty() && IsSeparator(entry.front())) return true;  // root, or \\server
  if (entry.size() >= 2 && entry[1] == ':') return true;           // C:x.pas, C:\x.pas
  std::size_t start = 0;
  while (start <= entry.size()) {
    std::size_t end = start;
    while (end < entry.size() && !IsSeparator(entry[end])) ++end;
    if (entry.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool RenameFlagFor(std::string_view entry, const LineList& rename_list) {
  const std::string lowered = LowerAscii(entry);
  bool rename = false;
  for (const std::string& candidate : rename_list.lines())
    if (LowerAscii(candidate) == lowered) rename = true;
  return rename;
}

void RunDriver(ConsoleOut& out, ConsoleIn& in) {
  out.WriteLine(kBanner);
  if (!FileExists(std::string(kNeedListFile)) || !FileExists(std::string(kRenameListFile))) {
    StopWithMessage(out, in, "Error! A file needfiles.txt or renfiles.txt does not exist. ",
                    ConsoleRussian("Ошибка! Файл needfiles.txt или renfiles.txt не существует. "));
    return;
  }
  LineList need_list;
  need_list.load(std::string(kNeedListFile));
  LineList rename_list;
  rename_list.load(std::string(kRenameListFile));

  if (!CheckFiles(need_list)) {
    StopWithMessage(out, in, "Error! Some files does not exist. ", ConsoleRussian("Ошибка! Некоторые файлы не существуют. "));
    return;
  }
  // A copy written outside the output folder would overwrite the user's own
  // files, and the clean-up would later delete there.
  for (const std::string& entry : need_list.lines()) {
    if (LeavesOutputFolder(entry)) {
      // The entry's bytes are the user's and stay as they are, also between
      // the Russian words.
      out.WriteLine("Error! The file " + entry + " would be written outside the folder portedlib. ");
      out.WriteRussian(ConsoleRussian("Ошибка! Файл "));
      out.Write(entry);
      out.WriteRussian(ConsoleRussian(" был бы записан вне каталога portedlib. "));
      in.WaitForEnter();
      return;
    }
  }

  out.WriteLine(" All is well , all files seem to exist . Modifying them ... ");
  out.WriteRussianLine(ConsoleRussian(" Всё хорошо, кажется, все файлы существуют. Модифицирую их ... "));
  const std::string output_folder(kOutputFolder);
  {
    // Only the tool writes in portedlib while it fills it, so the names it
    // holds need not be read again for every new file. The rules and their
    // buffers go before the compiler starts.
    KeptFolderListings listings;
    RewriteRules rules(kRenamePrefix, rename_list);
    std::vector<FileJob> jobs;
    jobs.reserve(need_list.lines().size());
    for (const std::string& entry : need_list.lines())
      jobs.push_back({entry, OutputName(kRenamePrefix, entry, RenameFlagFor(entry, rename_list))});
    ModifyFiles(rules, jobs, [&] {
      if (!DirectoryExists(output_folder)) CreateDir(output_folder);
    });
  }

  RunCompilerStage(out);
  RunDeletionPrompt(out, in, need_list, rename_list);
  WriteNotes(out);
}

}  // namespace vandrel
