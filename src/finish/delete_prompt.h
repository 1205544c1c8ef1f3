// The question whether the rewritten sources are to be deleted again, and the
// clean-up that follows a yes.
#pragma once

#include "platform/console.h"
#include "platform/line_list.h"

namespace vandrel {

// Reads answers until one starts with "Y", "y", "N" or "n", passing any other
// over in silence; true for a yes. The end of input, and a line that starts
// with the byte 26 (Ctrl+Z), count as a no, so a run without input ends.
bool ReadDeleteAnswer(ConsoleIn& in);

// Writes "Cleaning up..." and, for every entry n of `need_list` and every
// entry r of `rename_list`, unless ".txt" occurs in n: deletes the prefixed
// copy of n when r equals n byte for byte, else the unprefixed copy.
// Deletions that fail are ignored.
void CleanUp(ConsoleOut& out, const LineList& need_list, const LineList& rename_list);

// Asks the question, reads the answer, and cleans up on a yes.
void RunDeletionPrompt(ConsoleOut& out, ConsoleIn& in, const LineList& need_list, const LineList& rename_list);

}  // namespace vandrel
