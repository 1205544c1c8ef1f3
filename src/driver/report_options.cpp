/*
 * Decides from the whole argument list whether a report is asked for instead of a run.
 * FindReportRequest first looks for the three options anywhere, then rejects bad combinations,
 * foreign arguments and repeats in that order, and so reports just the first problem. `*error` is
 * written only together with kUsageError.
 */
#include "driver/report_options.h"

#include <algorithm>

namespace vandrel {

namespace {

constexpr std::string_view kCheck = "--check";
constexpr std::string_view kWriteLists = "--write-lists";
constexpr std::string_view kForce = "--force";

bool Holds(const std::vector<std::string_view>& arguments, std::string_view option) {
  return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

ReportRequest FindReportRequest(const std::vector<std::string_view>& arguments, std::string* error) {
  const bool check = Holds(arguments, kCheck);
  const bool write_lists = Holds(arguments, kWriteLists);
  const bool force = Holds(arguments, kForce);
  if (!check && !write_lists && !force) return ReportRequest::kNone;
  // Comes before the check for foreign arguments, so "--check --force" is told that --force needs
  // --write-lists.
  if (force && !write_lists) {
    *error = "vandrel: option " + Quoted(kForce) + " goes only with " + Quoted(kWriteLists);
    return ReportRequest::kUsageError;
  }
  const std::string_view option = check ? kCheck : kWriteLists;
  for (std::string_view argument : arguments) {
    // A repeated option passes this loop, since it equals `option`; that is why the counts are
    // checked afterwards. The first argument that does not belong is the one named in the message.
    if (argument == option || (option == kWriteLists && argument == kForce)) continue;
    *error = "vandrel: option " + Quoted(option) + " cannot be used with " + Quoted(argument);
    return ReportRequest::kUsageError;
  }
  // Each option once.
  if (std::count(arguments.begin(), arguments.end(), option) > 1 ||
      std::count(arguments.begin(), arguments.end(), kForce) > 1) {
    *error = "vandrel: option " + Quoted(option) + " given twice";
    return ReportRequest::kUsageError;
  }
  if (check) return ReportRequest::kCheck;
  return force ? ReportRequest::kWriteListsOverwriting : ReportRequest::kWriteLists;
}

}  // namespace vandrel
