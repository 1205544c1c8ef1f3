// `vandrel --check`: what a run's rewriting would do, shown before it is
// done. It reads the lists and the sources as a run does, writes nothing
// and starts nothing, and prints every line the rewriting would change,
// with the replacements that fall inside longer words marked, then the
// files in portedlib that no list names, then counts. Also the one-line
// warning that a run gives on standard error when such replacements happen.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/console.h"
#include "rewrite/line_changes.h"
#include "rewrite/modify_file.h"

namespace vandrel {

constexpr int kCheckClean = 0;          // no replacement inside a longer word
constexpr int kCheckInsideWords = 1;    // some

// The report in the current folder; its exit status. After a missing list
// or source, the message pair and the wait of a run, and then kCheckClean,
// as a run ends there.
int RunCheck(ConsoleOut& out, ConsoleIn& in, ErrorOut& err);

// The lines of the report of one changed line, without line ends: where it
// is, the line as read and as it would be written, and under that a line
// that marks the replacements inside longer words (none when there are
// none). `located` false: the replacements could not be told apart.
std::vector<std::string> ChangedLineReport(const std::string& file, std::size_t line_number, std::string_view before,
                                           std::string_view after, std::span<const Replacement> replacements,
                                           bool located);

// The files in `output_folder` and the folders below it whose names none of
// `outputs` (the copies of a run, see OutputPlan) is, ignoring letter case,
// as paths below the current folder, sorted; the compiler's own files there
// (.ppu, .o, .a, .s, .rst, .rsj) are left out.
std::vector<std::string> LeftOverFiles(const std::string& output_folder, const std::vector<std::string>& outputs);

// The warning of a run, without a line end: empty when no replacement of
// `tallies` (one per job) is inside a longer word.
std::string InsideWordWarning(const std::vector<FileJob>& jobs, const std::vector<InsideWordTally>& tallies);

}  // namespace vandrel
