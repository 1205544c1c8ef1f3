// `vandrel --check`: what a run's rewriting would do, shown before it is
// done. It reads the lists and the sources as a run does, writes nothing
// and starts nothing, and prints every line the rewriting would change,
// with the replacements that rename something other than a unit marked
// (rename_flags.h) and those in comments and string literals told apart,
// then what lies in portedlib that no list names, then counts. Also the
// one-line warning that a run gives on standard error when replacements
// are flagged.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/console.h"
#include "rewrite/line_changes.h"
#include "rewrite/modify_file.h"
#include "rewrite/rename_flags.h"

namespace vandrel {

constexpr int kCheckClean = 0;      // no replacement flagged
constexpr int kCheckFlagged = 1;    // some replacement renames something other than a unit
constexpr int kCheckCouldNot = 2;   // a list or a source missing, or a source that cannot be read

// The report in the current folder; its exit status. After a missing list
// or source, the message pair and the wait of a run, and then
// kCheckCouldNot; a listed source that cannot be read as a plain file (a
// folder, a named pipe, no permission) gets a line on `err` and the same
// status. Flagged are the replacements that rename_flags.h flags.
int RunCheck(ConsoleOut& out, ConsoleIn& in, ErrorOut& err);

// The lines of the report of one changed line, without line ends: where it
// is, the line as read and as it would be written, and under that a line
// that marks replacements, when some are: `marks` holds one byte per
// replacement, ' ' for none, '^' for a flagged one and '~' for one in a
// comment or string literal, put under the `prefix_size` bytes of its
// prefix, and `reasons` follows the marks. `located` false: the
// replacements could not be told apart.
std::vector<std::string> ChangedLineReport(const std::string& file, std::size_t line_number, std::string_view before,
                                           std::string_view after, std::span<const Replacement> replacements,
                                           std::string_view marks, std::string_view reasons, std::size_t prefix_size,
                                           bool located);

// What lies in `output_folder` and the folders below it that none of
// `outputs` (the copies of a run, see OutputPlan) is, ignoring letter
// case, as paths below the current folder, sorted; the compiler's own
// files there (.ppu, .o, .a, .s, .rst, .rsj, in any letter case) are left
// out. The temporaries of a copy never finished (a run killed while it
// wrote) are told apart from the files no list names.
struct FolderLeftOvers {
  std::vector<std::string> unlisted;
  std::vector<std::string> temporaries;
};
FolderLeftOvers LeftOverFiles(const std::string& output_folder, const std::vector<std::string>& outputs);

// The warning of a run, without a line end: empty when no replacement of
// `tallies` (one per job) is flagged.
std::string FlagWarning(const std::vector<FileJob>& jobs, const std::vector<FlagTally>& tallies);

}  // namespace vandrel
