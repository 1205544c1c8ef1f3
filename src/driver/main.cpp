// The program's entry: sets up the console, runs the tool, and is the one
// place where a failed service ends the run with the failure report.
#include <new>

#include "driver/run.h"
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

int main() {
  // Take the standard streams before any file is opened.
  vandrel::ConsoleOut out(vandrel::ProcessStdOutput());
  vandrel::ConsoleIn in(vandrel::ProcessStdInput(), out);
  try {
    try {
      vandrel::RunDriver(out, in);
      out.Flush();
      return 0;
    } catch (const std::bad_alloc&) {
      vandrel::Fail("EOutOfMemory", "Out of memory");
    }
  } catch (const vandrel::Failure& failure) {
    return ReportFailure(out, failure);
  }
}
