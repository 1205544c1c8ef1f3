#include "driver/check_report.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "driver/run.h"
#include "base/ascii.h"
#include "platform/file_system.h"
#include "product/fixed_names.h"
#include "platform/folder_listing.h"
#include "text_files/line_list.h"
#include "platform/output_folder.h"
#include "product/output_plan.h"
#include "base/text_kernels.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/pascal_scan.h"
#include "rewrite/rewrite_rules.h"

namespace vandrel {

namespace {

// A line of the warning shows at most so many bytes of a line of the
// source: the warning stays one line of a readable length even for a
// source of one long line.
constexpr std::size_t kMostShown = 200;

// The files the compiler leaves in its output folder, which no list names.
constexpr std::string_view kCompilerOutputs[] = {".ppu", ".o", ".a", ".s", ".rst", ".rsj"};

// The endings in the table must be in folded form, since the name is folded before the comparison.
// The name has to be longer than the ending, so a file called just ".o" is not taken for compiler
// output.
bool IsCompilerOutput(std::string_view name) {
  const std::string folded = FoldedPath(name);
  return std::any_of(std::begin(kCompilerOutputs), std::end(kCompilerOutputs), [&](std::string_view end) {
    return folded.size() > end.size() && folded.compare(folded.size() - end.size(), end.size(), end) == 0;
  });
}

// A temporary is named as a run names the copy it is writing; one that a
// killed run left is what the next run removes.
void CollectFiles(const std::string& folder, const std::unordered_set<std::string>& named, FolderLeftOvers* found) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    const std::string path = JoinPath(folder, entry.name);
    if (entry.is_folder) {
      CollectFiles(path, named, found);
    } else if (TemporaryOwner(entry.name)) {
      found->temporaries.push_back(path);
    } else if (named.count(FoldedPath(path)) == 0 && !IsCompilerOutput(entry.name)) {
      found->unlisted.push_back(path);
    }
  }
}

// Up to 200 bytes come back whole; a line of 5000 bytes becomes its first 200 and "...", 203 in
// all.
std::string Shown(std::string_view line) {
  if (line.size() <= kMostShown) return std::string(line);
  return std::string(line.substr(0, kMostShown)) + "...";
}

// Zero takes the second form, as in "0 files".
std::string Plural(std::size_t count, std::string_view one, std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

// Where a renamed name is declared as an identifier of its own: the first
// declaration in list order.
struct DeclaredAt {
  std::string name;  // as spelt there
  std::string file;
  std::size_t line = 0;
  DeclarationKind kind = DeclarationKind::kVariable;
};
using Declared = std::unordered_map<std::string, DeclaredAt>;  // by lowered name

// The report's changed lines as the rewriting of one file gives them.
class CheckCollector final : public ChangeWatcher {
 public:
  // `scan` read the same bytes of `source`.
  CheckCollector(const RenameNames& names, const std::string& file, std::string_view source, const PascalScan& scan,
                 const Declared& declared, ConsoleOut& out)
      : ChangeWatcher(names, source, Told::kEveryLine),
        file_(file),
        out_(out),
        declared_(declared),
        prefix_size_(names.prefix_lowered().size()),
        scan_(scan) {}

  std::size_t changed_lines = 0;
  std::size_t replacements = 0;
  std::size_t inside_words = 0;
  std::size_t not_located = 0;
  std::size_t flagged = 0;
  std::size_t flagged_inside = 0;
  std::size_t flagged_after_dot = 0;
  std::size_t flagged_declared = 0;
  std::size_t quiet = 0;  // in comments and string literals

 private:
  void OnChanged(const ChangedLine& line) override {
    // The line number, counted on from the last changed line.
    for (; counted_to_ < line.source_at; ++counted_to_) {
      const char c = source()[counted_to_];
      if (c == '\n' || (c == '\r' && (counted_to_ + 1 >= source().size() || source()[counted_to_ + 1] != '\n')))
        ++line_number_;
    }
    ++changed_lines;
    if (!line.located) ++not_located;
    replacements += line.replacements.size();
    std::string marks;
    std::size_t inside = 0;
    bool after_dot = false;
    bool in_comment = false;
    bool in_string = false;
    std::vector<const DeclaredAt*> names;
    std::vector<const Declaration*> renamed;  // declarations the line renames
    for (const Replacement& replacement : line.replacements) {
      if (replacement.inside_word) ++inside_words;
      const RenameVerdict verdict = JudgeReplacement(scan_, line, replacement);
      const auto found = verdict.qualified.empty() ? declared_.end() : declared_.find(verdict.qualified);
      if (verdict.place != SourcePlace::kCode) {
        ++quiet;
        marks += '~';
        (verdict.place == SourcePlace::kComment ? in_comment : in_string) = true;
      } else if (verdict.flagged_alone() || found != declared_.end()) {
        ++flagged;
        marks += '^';
        if (verdict.inside_word) {
          ++flagged_inside;
          ++inside;
        } else if (verdict.after_dot) {
          ++flagged_after_dot;
          after_dot = true;
        } else if (verdict.declaration != nullptr) {
          ++flagged_declared;
          renamed.push_back(verdict.declaration);
        } else {
          ++flagged_declared;
          if (std::find(names.begin(), names.end(), &found->second) == names.end()) names.push_back(&found->second);
        }
      } else {
        marks += ' ';
      }
    }
    std::vector<std::string> reasons;
    if (inside > 0) reasons.push_back(inside == 1 ? "inside a longer word" : "inside longer words");
    if (after_dot) reasons.push_back("reached through a \".\", as no unit is");
    for (const DeclaredAt* at : names)
      reasons.push_back(at->name + " is also " + std::string(DeclarationKindText(at->kind)) + " (" + at->file +
                        " line " + std::to_string(at->line) + ")");
    for (const Declaration* declaration : renamed)
      reasons.push_back("renames " + declaration->name + ", " + std::string(DeclarationKindText(declaration->kind)));
    if (in_comment) reasons.push_back("in a comment");
    if (in_string) reasons.push_back("in a string literal");
    std::string joined;
    for (const std::string& reason : reasons) joined += (joined.empty() ? "" : "; ") + reason;
    for (const std::string& text : ChangedLineReport(file_, line_number_, line.before, line.after, line.replacements,
                                                     marks, joined, prefix_size_, line.located))
      out_.WriteLine(text);
  }

  const std::string& file_;
  ConsoleOut& out_;
  const Declared& declared_;
  std::size_t prefix_size_;
  const PascalScan& scan_;
  std::size_t counted_to_ = 0;
  std::size_t line_number_ = 1;
};

// A listed source as a check reads it: none, after a line on `err`, when it
// cannot be read as a plain file.
std::optional<FileBytes> ReadListed(const std::string& entry, ErrorOut& err) {
  std::optional<FileBytes> bytes = FileBytes::ReadIfOpens(entry);
  if (!bytes) err.WriteLine("vandrel: " + entry + ": cannot be read as a plain file, so it cannot be checked");
  return bytes;
}

}  // namespace

std::vector<std::string> ChangedLineReport(const std::string& file, std::size_t line_number, std::string_view before,
                                           std::string_view after, std::span<const Replacement> replacements,
                                           std::string_view marks, std::string_view reasons, std::size_t prefix_size,
                                           bool located) {
  std::vector<std::string> lines;
  lines.push_back(file + ":" + std::to_string(line_number) + ":");
  lines.push_back("- " + std::string(before));
  lines.push_back("+ " + std::string(after));
  if (!located) {
    lines.push_back("  (the replacements in this line could not be told apart)");
    return lines;
  }
  // Marks under the prefixes; a tab of the line stays a tab, so that the
  // marks stand where the prefixes do.
  std::string under = "  ";
  for (char c : after) under += c == '\t' ? '\t' : ' ';
  std::size_t end = 0;
  for (std::size_t i = 0; i < replacements.size() && i < marks.size(); ++i) {
    if (marks[i] == ' ') continue;
    const Replacement& replacement = replacements[i];
    for (std::size_t k = 0; k < prefix_size && replacement.after_at + k < after.size(); ++k)
      under[2 + replacement.after_at + k] = marks[i];
    end = std::max(end, std::min(under.size(), 2 + replacement.after_at + prefix_size));
  }
  if (end == 0) return lines;
  under.resize(end);
  lines.push_back(under + " " + std::string(reasons));
  return lines;
}

FolderLeftOvers LeftOverFiles(const std::string& output_folder, const std::vector<std::string>& outputs) {
  std::unordered_set<std::string> named;
  for (const std::string& output : outputs) named.insert(FoldedPath(output));
  FolderLeftOvers found;
  CollectFiles(output_folder, named, &found);
  std::sort(found.unlisted.begin(), found.unlisted.end());
  std::sort(found.temporaries.begin(), found.temporaries.end());
  return found;
}

std::string FlagWarning(const std::vector<FileJob>& jobs, const std::vector<FlagTally>& tallies) {
  const FlagSum sum = SumFlags(tallies);
  if (sum.first == nullptr || sum.file >= jobs.size()) return {};
  const std::string count =
      sum.count == sum.inside_words
          ? Plural(sum.count, "replacement inside a longer word", "replacements inside longer words")
          : Plural(sum.count, "replacement that renames something other than a unit",
                   "replacements that rename something other than a unit");
  return "vandrel: " + count + ", the first in " + jobs[sum.file].source + " line " + std::to_string(sum.first->line) +
         ": \"" + Shown(sum.first->before) + "\" becomes \"" + Shown(sum.first->after) +
         "\"; vandrel --check lists them all";
}

int RunCheck(ConsoleOut& out, ConsoleIn& in, ErrorOut& err) {
  WriteBanner(out);
  // A list that is there and cannot be read (a named pipe, say) stops a run
  // with a failure report; a check says why it cannot check.
  for (const std::string_view list : {kNeedListFile, kRenameListFile}) {
    const std::string name(list);
    if (FileExists(name) && !ReadListed(name, err)) return kCheckCouldNot;
  }
  LineList need_list;
  LineList rename_list;
  if (!LoadCheckedLists(out, in, err, &need_list, &rename_list)) return kCheckCouldNot;

  // The plan decides the copies' names and gives the rewriting its prefix,
  // as in a run.
  const std::string output_folder = FoundPath(std::string(kOutputFolder));
  const OutputPlan plan(kRenamePrefix, need_list, rename_list, output_folder);
  const RewriteRules rules(plan.prefix(), rename_list);
  const RenameNames names(plan.prefix(), rename_list.lines());

  // First where the renamed names are declared, in every listed file: a
  // qualified name in one file may be a parameter of another's. The
  // sources are kept while their size is modest, else read again.
  constexpr std::size_t kMostKept = std::size_t{64} << 20;
  const std::function<bool(std::string_view)> wanted = [&names](std::string_view name) {
    return IsRenamedName(names, name);
  };
  Declared declared;
  std::vector<PascalScan> scans;
  std::vector<std::optional<FileBytes>> kept;
  std::size_t kept_size = 0;
  bool unreadable = false;
  for (const std::string& entry : need_list.lines()) {
    std::optional<FileBytes> source = ReadListed(entry, err);
    if (!source) {
      unreadable = true;
      continue;
    }
    const PascalScan& scan = scans.emplace_back(source->view(), wanted);
    for (const Declaration& declaration : scan.declarations())
      declared.emplace(LowerAscii(declaration.name),
                       DeclaredAt{declaration.name, entry, ChangeWatcher::LineNumberAt(source->view(), declaration.at),
                                  declaration.kind});
    kept_size += source->view().size();
    kept.push_back(kept_size <= kMostKept ? std::move(source) : std::nullopt);
  }
  if (unreadable) return kCheckCouldNot;

  FileRewriter rewriter(rules);
  std::size_t files_changed = 0;
  std::size_t changed_lines = 0;
  std::size_t replacements = 0;
  std::size_t inside_words = 0;
  std::size_t not_located = 0;
  std::size_t flagged = 0;
  std::size_t flagged_inside = 0;
  std::size_t flagged_after_dot = 0;
  std::size_t flagged_declared = 0;
  std::size_t quiet = 0;
  std::size_t line_ends = 0;
  for (std::size_t i = 0; i < need_list.lines().size(); ++i) {
    const std::string& entry = need_list.lines()[i];
    std::optional<FileBytes> source = std::move(kept[i]);
    if (!source) {
      // Read again, and scanned again, as the bytes may have changed.
      source = ReadListed(entry, err);
      if (!source) return kCheckCouldNot;
      scans[i] = PascalScan(source->view(), wanted);
    }
    CheckCollector collector(names, entry, source->view(), scans[i], declared, out);
    DroppedLines dropped;
    rewriter.Rewrite(entry, source->view(), dropped, &collector);
    // Every line of a copy ends in CR LF.
    if (!AllLinesEndInCrLf(source->view())) ++line_ends;
    if (collector.changed_lines > 0) ++files_changed;
    changed_lines += collector.changed_lines;
    replacements += collector.replacements;
    inside_words += collector.inside_words;
    not_located += collector.not_located;
    flagged += collector.flagged;
    flagged_inside += collector.flagged_inside;
    flagged_after_dot += collector.flagged_after_dot;
    flagged_declared += collector.flagged_declared;
    quiet += collector.quiet;
  }

  FolderLeftOvers left_over;
  if (DirectoryExists(output_folder)) left_over = LeftOverFiles(output_folder, plan.outputs());
  if (!left_over.temporaries.empty()) {
    out.WriteLine("Left-overs in " + std::string(kOutputFolder) + " of a run killed while it wrote a copy:");
    for (const std::string& path : left_over.temporaries) out.WriteLine("  " + path);
  }
  if (!left_over.unlisted.empty()) {
    out.WriteLine("Files in " + std::string(kOutputFolder) + " that no list names (left from earlier runs):");
    for (const std::string& path : left_over.unlisted) out.WriteLine("  " + path);
  }

  out.WriteLine(Plural(need_list.lines().size(), "file", "files") + " checked, " +
                Plural(files_changed, "file", "files") + " with changes: " +
                Plural(changed_lines, "line", "lines") + " would change, with " +
                Plural(replacements, "replacement", "replacements") + ", " + std::to_string(inside_words) +
                " of them inside longer words.");
  out.WriteLine(Plural(flagged, "replacement renames", "replacements rename") + " something other than a unit: " +
                Plural(flagged_inside, "inside a longer word", "inside longer words") + ", " +
                std::to_string(flagged_after_dot) + " reached through a \".\", " +
                Plural(flagged_declared, "of a name that a listed file declares", "of names that listed files declare") +
                ".");
  if (quiet > 0)
    out.WriteLine(Plural(quiet, "replacement", "replacements") + " in comments and string literals.");
  if (not_located > 0)
    out.WriteLine("In " + Plural(not_located, "line", "lines") + " the replacements could not be told apart.");
  if (line_ends > 0) out.WriteLine(Plural(line_ends, "file gets", "files get") + " CR LF line ends.");
  out.WriteLine(Plural(left_over.unlisted.size(), "file", "files") + " in " + std::string(kOutputFolder) +
                " that no list names.");
  if (!left_over.temporaries.empty())
    out.WriteLine(Plural(left_over.temporaries.size(), "left-over", "left-overs") + " of a killed run in " +
                  std::string(kOutputFolder) + ".");
  return flagged > 0 ? kCheckFlagged : kCheckClean;
}

}  // namespace vandrel
