// The options that ask for a report instead of a run: `--check` (what the
// rewriting would do) and `--write-lists` (lists made for the library, with
// `--force` over lists that exist already). Each stands alone; any other
// argument beside them is a usage error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

enum class ReportRequest { kNone, kCheck, kWriteLists, kWriteListsOverwriting, kUsageError };

// kNone when no argument is one of these options (the arguments are then
// the run's affair); else what they ask, or kUsageError with the reason in
// `*error` (one line, no line end).
ReportRequest FindReportRequest(const std::vector<std::string_view>& arguments, std::string* error);

}  // namespace vandrel
