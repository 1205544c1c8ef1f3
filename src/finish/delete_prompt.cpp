/*
 * Asks whether the output plan's files are to be deleted and, on a yes, deletes them one by one
 * through the output folder; the question is written in English first, then passed to
 * WriteRussianTwin.
 */
#include "finish/delete_prompt.h"

#include <string>

#include "product/messages.h"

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
        // Leaves only the switch, so the loop reads the next answer without writing the question
        // again.
        break;
    }
  }
}

void CleanUp(ConsoleOut& out, const OutputPlan& plan, const OutputFolder& folder) {
  out.WriteLine(MessageText(MessageId::kCleaningUp).english);
  for (const std::string& path : plan.deletions()) folder.Delete(path);
}

void RunDeletionPrompt(ConsoleOut& out, ConsoleIn& in, const OutputPlan& plan, const OutputFolder& folder) {
  out.WriteLine();
  out.WriteLine(EnglishLine(MessageId::kDeleteQuestion));
  WriteRussianTwin(out, MessageId::kDeleteQuestion);
  if (ReadDeleteAnswer(in)) CleanUp(out, plan, folder);
}

}  // namespace vandrel
