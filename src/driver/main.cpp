// The program's entry: sets up the console, answers --help or --version,
// gives the report of --check or the lists of --write-lists, or else runs
// the tool, and is the one place where a failed service ends the
// run with the failure report.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/check_report.h"
#include "driver/report_options.h"
#include "driver/run.h"
#include "driver/write_lists.h"
#include "driver/usage.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/std_streams.h"

namespace {

int ReportFailure(vandrel::ConsoleOut& out, const vandrel::Failure& failure) {
  try {
    out.Write(vandrel::FormatFailureReport(failure));
    out.Flush();
  } catch (const vandrel::Failure&) {
    // Standard output itself is what failed: the exit status still tells.
  }
  return vandrel::kFailureExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Take the standard streams before any file is opened.
  vandrel::ConsoleOut out(vandrel::ProcessStdOutput());
  vandrel::ConsoleIn in(vandrel::ProcessStdInput(), out);
  try {
    try {
      const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
      int status = 0;
      if (!vandrel::AnswerInfoRequest(vandrel::FindInfoRequest(arguments), out)) {
        std::string error;
        const vandrel::ReportRequest report = vandrel::FindReportRequest(arguments, &error);
        switch (report) {
          case vandrel::ReportRequest::kUsageError:
            vandrel::WriteErrorLine(error);
            vandrel::WriteErrorLine("Try 'vandrel --help' for more information.");
            return vandrel::kUsageErrorStatus;
          case vandrel::ReportRequest::kCheck:
            status = vandrel::RunCheck(out, in);
            break;
          case vandrel::ReportRequest::kWriteLists:
          case vandrel::ReportRequest::kWriteListsOverwriting:
            status = vandrel::WriteLists(out, report == vandrel::ReportRequest::kWriteListsOverwriting);
            break;
          case vandrel::ReportRequest::kNone:
            vandrel::RunDriver(out, in);
            break;
        }
      }
      out.Flush();
      return status;
    } catch (const std::bad_alloc&) {
      vandrel::Fail("EOutOfMemory", "Out of memory");
    }
  } catch (const vandrel::Failure& failure) {
    return ReportFailure(out, failure);
  }
}
