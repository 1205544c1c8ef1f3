// The program's entry: sets up the standard streams, answers the command
// line (a run, the report of --check, the lists of --write-lists, --install
// and --uninstall, the usage text, the version or a usage error), and is the one place where a failed
// service ends the run with the failure report.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/check_report.h"
#include "driver/run.h"
#include "driver/usage.h"
#include "driver/write_lists.h"
#include "finish/install.h"
#include "platform/console.h"
#include "base/failure.h"
#include "platform/std_streams.h"

namespace {

int ReportFailure(vandrel::ConsoleOut& out, vandrel::ErrorOut& err, const vandrel::Failure& failure) {
  try {
    out.Write(vandrel::FormatFailureReport(failure));
    out.Flush();
    for (const std::string& line : failure.hint()) err.WriteLine(line);
  } catch (const vandrel::Failure&) {
    // Standard output itself is what failed: the exit status still tells.
  }
  return vandrel::kFailureExitStatus;
}

// The usage text and the version are the system's own kind of text, in its
// own line ends.
void WriteAnswer(vandrel::ConsoleOut& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    out.Write(line);
    out.Write(vandrel::NativeLineEnd());
  }
}

int Answer(const vandrel::Invocation& invocation, vandrel::ConsoleOut& out, vandrel::ConsoleIn& in,
           vandrel::ErrorOut& err) {
  switch (invocation.action) {
    case vandrel::Action::kRun:
      return vandrel::RunPort(out, in, err);
    case vandrel::Action::kHelp:
      WriteAnswer(out, vandrel::UsageLines());
      return 0;
    case vandrel::Action::kVersion:
      WriteAnswer(out, vandrel::VersionLines());
      return 0;
    case vandrel::Action::kCheck:
      return vandrel::RunCheck(out, in, err);
    case vandrel::Action::kWriteLists:
      return vandrel::WriteLists(out, err, invocation.Has(vandrel::Modifier::kForce));
    case vandrel::Action::kInstall:
      return vandrel::Install(out, err);
    case vandrel::Action::kUninstall:
      return vandrel::Uninstall(out, err);
    case vandrel::Action::kUsageError:
      for (const std::string& line : vandrel::UsageErrorLines(invocation)) err.WriteLine(line);
      return vandrel::kUsageErrorExitStatus;
  }
  return vandrel::kUsageErrorExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Take the standard streams before any file is opened.
  vandrel::ConsoleOut out(vandrel::ProcessStdOutput());
  vandrel::ConsoleIn in(vandrel::ProcessStdInput(), out);
  vandrel::ErrorOut err(vandrel::ProcessStdError(), out);
  try {
    try {
      const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
      const int status = Answer(vandrel::ParseArguments(arguments), out, in, err);
      out.Flush();
      return status;
    } catch (const std::bad_alloc&) {
      vandrel::Fail("EOutOfMemory", "Out of memory");
    }
  } catch (const vandrel::Failure& failure) {
    return ReportFailure(out, err, failure);
  }
}
