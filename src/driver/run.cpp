#include "driver/run.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "driver/check_report.h"
#include "driver/compiler_stage.h"
#include "finish/delete_prompt.h"
#include "finish/notes.h"
#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "platform/output_folder.h"
#include "product/output_plan.h"
#include "product/messages.h"
#include "rewrite/modify_file.h"

namespace vandrel {

namespace {

// An English line, then its Russian twin (in the console's encoding) without a
// line end, then a wait for Enter: how every expected stop of the run is
// announced. `filled` goes into the message's hole.
void StopWithMessage(ConsoleOut& out, ConsoleIn& in, MessageId id, std::string_view filled = {}) {
  out.WriteLine(EnglishLine(id, filled));
  WriteRussianTwin(out, id, filled);
  in.WaitForEnter();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct IdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::hash<std::uint64_t>()(identity.index * 0x9E3779B97F4A7C15u ^ identity.volume);
  }
};

// The identities of the listed sources that the system tells; an entry
// listed again is asked once.
std::vector<FileIdentity> SourceIdentities(const LineList& need_list) {
  std::vector<FileIdentity> identities;
  std::unordered_set<std::string_view> asked;
  FileIdentity identity;
  for (const std::string& entry : need_list.lines())
    if (asked.insert(entry).second && IdentifyEntry(entry, &identity)) identities.push_back(identity);
  return identities;
}

// The index of the first copy in `outputs` that is the very file of a listed
// source (through an output folder that is a link to the library, a hard
// link left there, or any other way), so that replacing it would destroy
// that source; -1 when there is none. A copy is never written in place, so
// no other file can be written through one.
long long FirstCopyOver(const std::vector<FileIdentity>& sources, const OutputFolder& folder,
                        const std::vector<std::string>& outputs) {
  const std::unordered_set<FileIdentity, IdentityHash> known(sources.begin(), sources.end());
  std::unordered_set<std::string_view> asked;
  FileIdentity identity;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // The copy's own name as the tool creates it: a file beside it in
    // another letter case is not written. A copy named again is the same
    // file as before.
    if (asked.insert(outputs[i]).second && folder.Identify(outputs[i], &identity) && known.count(identity) != 0)
      return static_cast<long long>(i);
  }
  return -1;
}

// Says which entries of the list name no file, each with its line: a name
// misspelt, a folder, or an empty line.
void TellMissingFiles(ErrorOut& err, const LineList& need_list) {
  for (std::size_t i = 0; i < need_list.lines().size(); ++i) {
    const std::string& entry = need_list.lines()[i];
    if (FileExists(entry)) continue;
    const char* what = DirectoryExists(entry) ? "a folder, not a file" : "missing";
    err.WriteLine("vandrel: " + std::string(kNeedListFile) + ":" + std::to_string(i + 1) + ": " + what + ": " +
                  entry);
  }
}

// The compiler's own messages tell what went wrong; the rewritten sources
// stay for another try, so there is no question, and the notes, which say
// the library is ready, are not written.
void StopForFailedBuild(ConsoleOut& out, ConsoleIn& in, int status) {
  // Shown unsigned: a Windows program ended by an exception reports a code
  // such as 3221225477 (0xC0000005), which is how the system names it.
  StopWithMessage(out, in, MessageId::kBuildFailed, std::to_string(static_cast<unsigned>(status)));
}

void StopForOutside(ConsoleOut& out, ConsoleIn& in, const std::string& entry) {
  // The entry's bytes are the user's and stay as they are, also between
  // the Russian words.
  StopWithMessage(out, in, MessageId::kOutsideOutput, entry);
}

}  // namespace

bool CheckFiles(const LineList& need_list) {
  for (const std::string& entry : need_list.lines())
    if (!FileExists(entry)) return false;
  return true;
}

bool LeavesOutputFolder(std::string_view entry) {
  if (!entry.empty() && IsSeparator(entry.front())) return true;  // root, or \\server
  if (entry.size() >= 2 && entry[1] == ':') return true;           // C:x.pas, C:\x.pas
  std::size_t start = 0;
  while (start <= entry.size()) {
    std::size_t end = start;
    while (end < entry.size() && !IsSeparator(entry[end])) ++end;
    if (entry.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

void WriteBanner(ConsoleOut& out) { out.WriteLine(MessageText(MessageId::kBanner).english); }

bool LoadCheckedLists(ConsoleOut& out, ConsoleIn& in, ErrorOut& err, LineList* need_list, LineList* rename_list) {
  if (!FileExists(std::string(kNeedListFile)) || !FileExists(std::string(kRenameListFile))) {
    // The way to the lists goes on standard error, where it cannot mix with
    // the message pair.
    err.WriteLine("vandrel: hint: vandrel --write-lists, run in the library's folder, writes " +
                  std::string(kNeedListFile) + " and " + std::string(kRenameListFile) + " for it");
    StopWithMessage(out, in, MessageId::kListsMissing);
    return false;
  }
  need_list->load(std::string(kNeedListFile));
  rename_list->load(std::string(kRenameListFile));

  if (!CheckFiles(*need_list)) {
    // The names come between the English line and its Russian twin, which
    // waits at its end for Enter.
    out.WriteLine(EnglishLine(MessageId::kSourcesMissing));
    TellMissingFiles(err, *need_list);
    WriteRussianTwin(out, MessageId::kSourcesMissing);
    in.WaitForEnter();
    return false;
  }
  return true;
}

int RunPort(ConsoleOut& out, ConsoleIn& in, ErrorOut& err) {
  WriteBanner(out);
  LineList need_list;
  LineList rename_list;
  if (!LoadCheckedLists(out, in, err, &need_list, &rename_list)) return kFilesMissingExitStatus;
  // A copy written outside the output folder would overwrite the user's own
  // files, and the clean-up would later delete there.
  for (const std::string& entry : need_list.lines()) {
    if (LeavesOutputFolder(entry)) {
      StopForOutside(out, in, entry);
      return 0;
    }
  }
  // The output folder is found once (a PortedLib of an earlier run, say),
  // not again for every copy; made when missing, it gets the name as written.
  // It is opened once, too, and every copy, look-up and deletion below it
  // goes through that handle until the clean-up is over: a link below it,
  // or the folder renamed or replaced meanwhile, leads nothing elsewhere.
  const std::string output_folder = FoundPath(std::string(kOutputFolder));
  OutputFolder folder = OutputFolder::Open(output_folder);
  const OutputPlan plan(kRenamePrefix, need_list, rename_list, output_folder);
  // A copy that is a listed source itself, whichever way the output folder
  // leads there, would destroy it. No copy exists before the folder does.
  std::vector<FileIdentity> sources = SourceIdentities(need_list);
  if (const long long over = folder.is_open() ? FirstCopyOver(sources, folder, plan.outputs()) : -1; over >= 0) {
    StopForOutside(out, in, need_list.lines()[static_cast<std::size_t>(over)]);
    return 0;
  }

  // A run killed while it wrote left its temporaries; they go now, those of
  // a run that still writes here stay.
  folder.DeleteLeftTemporaries(plan.outputs());

  WritePairLines(out, MessageId::kStart);
  {
    // The rules and their buffers go before the compiler starts. They take
    // the plan's prefix, so that the references name the copies.
    const RewriteRules rules(plan.prefix(), rename_list);
    const RenameNames names(plan.prefix(), rename_list.lines());
    RenameWatch watch(names);
    std::vector<FileJob> jobs;
    jobs.reserve(need_list.lines().size());
    for (std::size_t i = 0; i < need_list.lines().size(); ++i) jobs.push_back({need_list.lines()[i], plan.outputs()[i]});
    // A folder that cannot be made shows later as a copy that cannot be
    // created; the system's reason is told once, when it first happens.
    bool told = false;
    const std::vector<FileIdentity> written = ModifyFiles(
        rules, jobs, folder,
        [&] {
          std::string reason;
          if (!folder.Make(&reason) && !told) {
            err.WriteLine("vandrel: cannot make the folder " + output_folder + ": " + reason);
            told = true;
          }
        },
        &watch);
    sources.insert(sources.end(), written.begin(), written.end());
    // Damage that the textual rewriting did is told before the compiler
    // reports it as something else; standard output stays as it is.
    if (const std::string warning = FlagWarning(jobs, watch.tallies); !warning.empty()) err.WriteLine(warning);
  }
  // Where letter case counts, a copy that an earlier run (or another
  // program meanwhile) left under another spelling of the same name would
  // stand beside the new one: it goes, unless it is a listed source or a
  // copy just written (which a file system that ignores letter case shows
  // under the old spelling).
  folder.DeleteCaseTwins(plan.outputs(), sources);

  if (const int status = RunCompilerStage(out); status != 0) {
    // The compiler's own messages are above; what they do not say of the
    // usual causes goes on standard error.
    for (const std::string& hint : AskFailedBuildHints()) err.WriteLine(hint);
    StopForFailedBuild(out, in, status);
    return kBuildFailedExitStatus;
  }
  RunDeletionPrompt(out, in, plan, folder);
  WriteNotes(out);
  return 0;
}

}  // namespace vandrel
