// The question whether the rewritten sources are to be deleted again, and the
// clean-up that follows a yes.
#pragma once

#include "platform/console.h"
#include "platform/output_folder.h"
#include "product/output_plan.h"

namespace vandrel {

// Reads answers until one starts with "Y", "y", "N" or "n", passing any other
// over in silence; true for a yes. The end of input, and a line that starts
// with the byte 26 (Ctrl+Z), count as a no, so a run without input ends.
bool ReadDeleteAnswer(ConsoleIn& in);

// Writes "Cleaning up..." and deletes the plan's deletions, in order, in
// `folder`, the output folder the copies were written to; deletions that
// fail are ignored.
void CleanUp(ConsoleOut& out, const OutputPlan& plan, const OutputFolder& folder);

// Asks the question, reads the answer, and cleans up on a yes.
void RunDeletionPrompt(ConsoleOut& out, ConsoleIn& in, const OutputPlan& plan, const OutputFolder& folder);

}  // namespace vandrel
