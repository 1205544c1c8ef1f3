// The run of the tool, from the banner to the release of the lists.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "text_files/line_list.h"

namespace vandrel {

// True when every entry of `need_list` names an existing file that is not a
// folder; true for an empty list.
bool CheckFiles(const LineList& need_list);

// True when writing the entry's copy below the output folder would leave it:
// an absolute path, a drive, or a ".." segment.
bool LeavesOutputFolder(std::string_view entry);

// The banner that every run starts with.
void WriteBanner(ConsoleOut& out);

// Loads both lists after checking that they exist and that every file of
// the need list does: false, after the message pair (with the missing
// names on `err`) and the wait for Enter, when something is missing.
bool LoadCheckedLists(ConsoleOut& out, ConsoleIn& in, ErrorOut& err, LineList* need_list, LineList* rename_list);

// The exit status of a run whose compiler did not end with status 0.
constexpr int kBuildFailedExitStatus = 1;
// The exit status of a run that stopped because a list or a listed file is
// missing: a script that gates on the run must not take it for success.
constexpr int kFilesMissingExitStatus = 1;

// The whole run in the current folder; returns its exit status: 0, or
// kBuildFailedExitStatus after a failed build, which ends the run after its
// message pair, before the deletion question and the notes, or
// kFilesMissingExitStatus after the message pair of a missing list or
// source. An entry leading out of the output folder ends it after its
// message pair, with status 0; a failed service throws Failure. `err` gets the lines that tell more than the messages.
int RunPort(ConsoleOut& out, ConsoleIn& in, ErrorOut& err);

}  // namespace vandrel
