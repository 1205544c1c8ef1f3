/*
 * Runs the rewriting over the listed sources, prints how their lines would change, and then looks
 * for files in the output folder that no planned copy accounts for. RunCheck builds the plan,
 * rules and names from the lists, then hands each source with its own CheckCollector to one shared
 * FileRewriter. The collector is called back for changed lines, prints them through
 * ChangedLineReport and keeps counts, which RunCheck adds up for the summary and the exit status.
 * InsideWordWarning stands outside this path: it makes its text from the tallies of a real run.
 */
#include "driver/check_report.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "driver/run.h"
#include "platform/file_system.h"
#include "platform/fixed_names.h"
#include "platform/folder_listing.h"
#include "platform/line_list.h"
#include "platform/output_plan.h"
#include "rewrite/file_rewriter.h"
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

// Goes down into subfolders and appends to `found`. `named` must hold folded paths that begin with
// the same folder, because the look-up folds the whole joined path, not the bare name.
void CollectFiles(const std::string& folder, const std::unordered_set<std::string>& named,
                  std::vector<std::string>* found) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    const std::string path = JoinPath(folder, entry.name);
    if (entry.is_folder) {
      CollectFiles(path, named, found);
    } else if (named.count(FoldedPath(path)) == 0 && !IsCompilerOutput(entry.name)) {
      found->push_back(path);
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

// The report's changed lines as the rewriting of one file gives them.
class CheckCollector final : public ChangeWatcher {
 public:
  // `file` and `out` are held by reference and must outlive the collector. One collector serves
  // one source, because its line count starts at 1 and only moves forward.
  CheckCollector(const RenameNames& names, const std::string& file, std::string_view source, ConsoleOut& out)
      : ChangeWatcher(names, source, Told::kEveryLine), file_(file), out_(out) {}

  std::size_t changed_lines = 0;
  std::size_t replacements = 0;
  std::size_t inside_words = 0;
  std::size_t not_located = 0;

 private:
  // Relies on changed lines arriving in source order: counting resumes where the last call
  // stopped, so the source is scanned at most once however many lines change.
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
    inside_words += static_cast<std::size_t>(std::count_if(line.replacements.begin(), line.replacements.end(),
                                                           [](const Replacement& r) { return r.inside_word; }));
    for (const std::string& text :
         ChangedLineReport(file_, line_number_, line.before, line.after, line.replacements, line.located))
      out_.WriteLine(text);
  }

  const std::string& file_;
  ConsoleOut& out_;
  std::size_t counted_to_ = 0;
  std::size_t line_number_ = 1;
};

}  // namespace

std::vector<std::string> ChangedLineReport(const std::string& file, std::size_t line_number, std::string_view before,
                                           std::string_view after, std::span<const Replacement> replacements,
                                           bool located) {
  std::vector<std::string> lines;
  lines.push_back(file + ":" + std::to_string(line_number) + ":");
  lines.push_back("- " + std::string(before));
  lines.push_back("+ " + std::string(after));
  if (!located) {
    lines.push_back("  (the replacements in this line could not be told apart)");
    return lines;
  }
  // Carets under the prefixes that went in inside longer words; a tab of
  // the line stays a tab, so that the carets stand where the prefixes do.
  const std::size_t prefix_size = std::string_view(kRenamePrefix).size();
  // Two spaces stand for the "- " and "+ " of the lines above, which is why offsets into `after`
  // are shifted by 2 below.
  std::string marks = "  ";
  for (char c : after) marks += c == '\t' ? '\t' : ' ';
  std::size_t inside = 0;
  std::size_t end = 0;
  for (const Replacement& replacement : replacements) {
    if (!replacement.inside_word) continue;
    ++inside;
    for (std::size_t k = 0; k < prefix_size && replacement.after_at + k < after.size(); ++k)
      marks[2 + replacement.after_at + k] = '^';
    // With a three-byte prefix at offset 2 of the line, the carets take places 4 to 6 and `end`
    // becomes 7.
    end = std::max(end, std::min(marks.size(), 2 + replacement.after_at + prefix_size));
  }
  // Cuts the padding behind the last caret, so that the words follow it after one space. With
  // nothing inside a word `end` is 0 and no marks line is added.
  marks.resize(end);
  if (inside > 0) lines.push_back(marks + " " + (inside == 1 ? "inside a longer word" : "inside longer words"));
  return lines;
}

// Outputs are folded just as CollectFiles folds what it finds, and a repeated output collapses in
// the set. Sorting makes the result independent of the order in which folders are listed.
std::vector<std::string> LeftOverFiles(const std::string& output_folder, const std::vector<std::string>& outputs) {
  std::unordered_set<std::string> named;
  for (const std::string& output : outputs) named.insert(FoldedPath(output));
  std::vector<std::string> found;
  CollectFiles(output_folder, named, &found);
  std::sort(found.begin(), found.end());
  return found;
}

std::string InsideWordWarning(const std::vector<FileJob>& jobs, const std::vector<InsideWordTally>& tallies) {
  std::size_t count = 0;
  const InsideWordTally* first = nullptr;
  std::size_t first_job = 0;
  // A tally belongs to the job at the same index. Counts of 0, 2 and 1 give a total of 3 and name
  // the second job, so the loop must go on after the first hit.
  for (std::size_t i = 0; i < tallies.size() && i < jobs.size(); ++i) {
    if (tallies[i].count > 0 && first == nullptr) {
      first = &tallies[i];
      first_job = i;
    }
    count += tallies[i].count;
  }
  // RunDriver takes the empty string as the sign to print no warning.
  if (first == nullptr) return {};
  return "vandrel: " + Plural(count, "replacement inside a longer word", "replacements inside longer words") +
         ", the first in " +
         jobs[first_job].source + " line " + std::to_string(first->line) + ": \"" + Shown(first->before) +
         "\" becomes \"" + Shown(first->after) + "\"; vandrel --check lists them all";
}

int RunCheck(ConsoleOut& out, ConsoleIn& in, ErrorOut& err) {
  WriteBanner(out);
  LineList need_list;
  LineList rename_list;
  if (!LoadCheckedLists(out, in, err, &need_list, &rename_list)) return kCheckClean;

  // The plan decides the copies' names and gives the rewriting its prefix,
  // as in a run.
  const std::string output_folder = FoundPath(std::string(kOutputFolder));
  const OutputPlan plan(kRenamePrefix, need_list, rename_list, output_folder);
  const RewriteRules rules(plan.prefix(), rename_list);
  const RenameNames names(plan.prefix(), rename_list.lines());
  FileRewriter rewriter(rules);
  std::size_t files_changed = 0;
  std::size_t changed_lines = 0;
  std::size_t replacements = 0;
  std::size_t inside_words = 0;
  std::size_t not_located = 0;
  for (const std::string& entry : need_list.lines()) {
    const FileBytes source = FileBytes::Read(entry);
    // The collector looks into the bytes of `source`, so `source` is declared before it and lives
    // until the rewriting of this entry is over.
    CheckCollector collector(names, entry, source.view(), out);
    DroppedLines dropped;
    rewriter.Rewrite(entry, source.view(), dropped, &collector);
    if (collector.changed_lines > 0) ++files_changed;
    changed_lines += collector.changed_lines;
    replacements += collector.replacements;
    inside_words += collector.inside_words;
    not_located += collector.not_located;
  }

  std::vector<std::string> left_over;
  // Without an output folder the list stays empty, and the last line of the report still says 0
  // files.
  if (DirectoryExists(output_folder)) left_over = LeftOverFiles(output_folder, plan.outputs());
  if (!left_over.empty()) {
    out.WriteLine("Files in " + std::string(kOutputFolder) + " that no list names (left from earlier runs):");
    for (const std::string& path : left_over) out.WriteLine("  " + path);
  }

  out.WriteLine(Plural(need_list.lines().size(), "file", "files") + " checked, " +
                Plural(files_changed, "file", "files") + " with changes: " +
                Plural(changed_lines, "line", "lines") + " would change, with " +
                Plural(replacements, "replacement", "replacements") + ", " + std::to_string(inside_words) +
                " of them inside longer words.");
  if (not_located > 0)
    out.WriteLine("In " + Plural(not_located, "line", "lines") + " the replacements could not be told apart.");
  out.WriteLine(Plural(left_over.size(), "file", "files") + " in " + std::string(kOutputFolder) +
                " that no list names.");
  // Changed lines and left-over files do not affect the status by themselves; one replacement
  // inside a longer word is enough to raise it.
  return inside_words > 0 ? kCheckInsideWords : kCheckClean;
}

}  // namespace vandrel
