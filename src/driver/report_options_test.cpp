/*
 * Runs FindReportRequest over a table of argument lists and checks the request together with a
 * part of the message. The rows cover each accepted form, both orders of --write-lists and
 * --force, and the combinations that are refused.
 */
#include "driver/report_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel {
namespace {

TEST(FindReportRequestTest, EachOptionStandsAloneAndForceGoesWithWriteLists) {
  static const struct {
    std::vector<std::string_view> arguments;
    ReportRequest request;
    // An empty string is found in every message, so the rows without an error check only the
    // request.
    const char* error;  // a part of the message
  } cases[] = {
      {{}, ReportRequest::kNone, ""},
      {{"x"}, ReportRequest::kNone, ""},
      {{"--check"}, ReportRequest::kCheck, ""},
      {{"--write-lists"}, ReportRequest::kWriteLists, ""},
      {{"--write-lists", "--force"}, ReportRequest::kWriteListsOverwriting, ""},
      {{"--force", "--write-lists"}, ReportRequest::kWriteListsOverwriting, ""},
      {{"--force"}, ReportRequest::kUsageError, "'--force' goes only with '--write-lists'"},
      {{"--check", "--force"}, ReportRequest::kUsageError, "'--force' goes only with '--write-lists'"},
      {{"--check", "--write-lists"}, ReportRequest::kUsageError, "'--check' cannot be used with '--write-lists'"},
      {{"--check", "x"}, ReportRequest::kUsageError, "'--check' cannot be used with 'x'"},
      {{"y", "--write-lists"}, ReportRequest::kUsageError, "'--write-lists' cannot be used with 'y'"},
      {{"--check", "--check"}, ReportRequest::kUsageError, "given twice"},
      {{"--write-lists", "--force", "--force"}, ReportRequest::kUsageError, "given twice"},
      // Exact names only.
      {{"--CHECK"}, ReportRequest::kNone, ""},
      {{"--check=all"}, ReportRequest::kNone, ""},
  };
  for (const auto& c : cases) {
    // Puts each argument in brackets, so that a failure shows which row it came from, as in
    // "[--check][x]".
    std::string shown;
    for (std::string_view argument : c.arguments) shown += "[" + std::string(argument) + "]";
    std::string error;
    EXPECT_EQ(FindReportRequest(c.arguments, &error), c.request) << shown;
    EXPECT_NE(error.find(c.error), std::string::npos) << shown << ": " << error;
    if (c.request == ReportRequest::kUsageError) {
      // Searching backwards from position 0 can match only at the start, so this demands the
      // program's name as the prefix of each usage error.
      EXPECT_EQ(error.rfind("vandrel: ", 0), 0u) << error;
    }
  }
}

}  // namespace
}  // namespace vandrel
