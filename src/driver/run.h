// The run of the tool, from the banner to the release of the lists.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "platform/line_list.h"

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
// the need list does: false, after the message pair and the wait for
// Enter, when something is missing.
bool LoadCheckedLists(ConsoleOut& out, ConsoleIn& in, LineList* need_list, LineList* rename_list);

// The whole run in the current folder. Expected conditions end it after a
// message pair; a failed service throws Failure.
void RunDriver(ConsoleOut& out, ConsoleIn& in);

}  // namespace vandrel
