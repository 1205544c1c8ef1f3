#include "finish/delete_prompt.h"

#include <string>

#include "driver/run.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "rewrite/modify_file.h"

namespace vandrel {

namespace {

// What ReadAnswer gives at the end of input; a typed Ctrl+Z gives it too.
constexpr char kEndOfInput = 26;

}  // namespace

bool ReadDeleteAnswer(ConsoleIn& in) {
  for (;;) {
    switch (in.ReadAnswer()) {
      case 'Y':
      case 'y':
        return true;
      case 'N':
      case 'n':
      case kEndOfInput:
        return false;
      default:
        break;
    }
  }
}

void CleanUp(ConsoleOut& out, const LineList& need_list, const LineList& rename_list) {
  out.WriteLine("Cleaning up...");
  for (const std::string& listed : need_list.lines()) {
    // Rewritten text files stay; the test is on the name as listed.
    if (listed.find(".txt") != std::string::npos) continue;
    for (const std::string& renamed : rename_list.lines())
      DeleteFile(OutputName(kRenamePrefix, listed, renamed == listed));
  }
}

void RunDeletionPrompt(ConsoleOut& out, ConsoleIn& in, const LineList& need_list, const LineList& rename_list) {
  out.WriteLine();
  out.WriteLine("Would you like to delete a modified sources? Y/N ");
  out.WriteRussian(ConsoleRussian("Вы хотите удалить измененные исходники? Y/N "));
  if (ReadDeleteAnswer(in)) CleanUp(out, need_list, rename_list);
}

}  // namespace vandrel
