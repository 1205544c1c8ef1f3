/*
 * Judges the replacements of a rewriting, tallies them per file and then sums the tallies of a
 * run. OnChanged() passes each replacement to JudgeReplacement() and either counts it at once or
 * files it under its qualified name, while Finish() adds the names the file declares. SumFlags()
 * joins the two, as a declaration in one file makes the qualified uses of that name count in every
 * file, so it needs all tallies finished.
 */
#include "rewrite/rename_flags.h"

#include <algorithm>
#include <unordered_set>

#include "base/ascii.h"

namespace vandrel {

namespace {

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

RenameVerdict JudgeReplacement(const PascalScan& scan, const ChangedLine& line, const Replacement& replacement) {
  RenameVerdict verdict;
  const std::string_view before = line.before;
  const std::size_t at = replacement.before_at;
  verdict.place = scan.PlaceOf(line.source_at + at);
  verdict.inside_word = replacement.inside_word;
  // A "." before the name, blanks between allowed; ".." is a range.
  std::size_t back = at;
  while (back > 0 && (before[back - 1] == ' ' || before[back - 1] == '\t')) --back;
  // In "A[1..Graphs.Z]" the byte before the name is a "." but so is the one before that, so this
  // is a range and not a member.
  verdict.after_dot = back > 0 && before[back - 1] == '.' && (back < 2 || before[back - 2] != '.');
  if (verdict.place != SourcePlace::kCode || verdict.inside_word || verdict.after_dot) return verdict;
  verdict.declaration = scan.DeclarationAt(line.source_at + at);
  // Returning here leaves `qualified` empty, so a replacement is counted either alone or by name,
  // not both.
  if (verdict.declaration != nullptr) return verdict;
  std::size_t end = at;
  while (end < before.size() && IsWordByte(before[end])) ++end;
  // The "." must follow the word directly. "Graphs.Count" gives "graphs", while "Graphs..X" gives
  // nothing.
  if (end > at && end < before.size() && before[end] == '.' && (end + 1 >= before.size() || before[end + 1] != '.'))
    verdict.qualified = LowerAscii(before.substr(at, end - at));
  return verdict;
}

bool IsRenamedName(const RenameNames& names, std::string_view name) { return names.IsName(name); }

// The scan keeps a reference to `names` and a pointer into it, so `names` must outlive the
// counter, as must `tally`.
FlagCounter::FlagCounter(const RenameNames& names, std::string_view source, FlagTally* tally)
    : ChangeWatcher(names, source, Told::kEveryLine),
      scan_(source, [&names](std::string_view name) { return IsRenamedName(names, name); },
            PascalScan::Reading::kAsAsked, &names.size_bits_by_first()),
      tally_(tally) {}

void FlagCounter::Finish() {
  for (const Declaration& declaration : scan_.declarations()) {
    std::string lowered = LowerAscii(declaration.name);
    if (std::find(tally_->declared.begin(), tally_->declared.end(), lowered) == tally_->declared.end())
      tally_->declared.push_back(std::move(lowered));
  }
}

void FlagCounter::Keep(const ChangedLine& line, KeptLine* kept) {
  // Lines come in the order of the source: the count goes on from the
  // last line kept.
  const std::string_view text = source();
  if (line.source_at < counted_to_) {
    counted_to_ = 0;
    line_number_ = 1;
  }
  // Only the "\n" of a "\r\n" is counted, and a lone "\r" counts by itself. Starting from the last
  // place makes this one pass over the source when lines come in order.
  for (; counted_to_ < line.source_at && counted_to_ < text.size(); ++counted_to_) {
    const char c = text[counted_to_];
    if (c == '\n' || (c == '\r' && (counted_to_ + 1 >= text.size() || text[counted_to_ + 1] != '\n'))) ++line_number_;
  }
  kept->line = line_number_;
  kept->before.assign(line.before.substr(0, std::min(line.before.size(), KeptLine::kMostKept)));
  kept->after.assign(line.after.substr(0, std::min(line.after.size(), KeptLine::kMostKept)));
}

void FlagCounter::OnChanged(const ChangedLine& line) {
  // Judging and keeping both go by source_at, so a line not marked as located is skipped whole.
  if (!line.located) return;
  for (const Replacement& replacement : line.replacements) {
    const RenameVerdict verdict = JudgeReplacement(scan_, line, replacement);
    if (verdict.flagged_alone()) {
      if (tally_->flagged++ == 0) Keep(line, &tally_->first);
      if (verdict.inside_word) ++tally_->inside_words;
    } else if (!verdict.qualified.empty()) {
      auto found = std::find_if(tally_->qualified.begin(), tally_->qualified.end(),
                                [&](const FlagTally::Qualified& q) { return q.name == verdict.qualified; });
      if (found == tally_->qualified.end()) {
        tally_->qualified.push_back({verdict.qualified, 0, {}});
        found = tally_->qualified.end() - 1;
      }
      if (found->count++ == 0) Keep(line, &found->first);
    }
  }
}

FlagSum SumFlags(const std::vector<FlagTally>& tallies) {
  // Collected from all files first, so that a name declared in a later file also counts for
  // earlier ones.
  std::unordered_set<std::string> declared;
  for (const FlagTally& tally : tallies) declared.insert(tally.declared.begin(), tally.declared.end());
  FlagSum sum;
  for (std::size_t i = 0; i < tallies.size(); ++i) {
    const FlagTally& tally = tallies[i];
    const KeptLine* first = tally.flagged > 0 ? &tally.first : nullptr;
    sum.count += tally.flagged;
    sum.inside_words += tally.inside_words;
    for (const FlagTally::Qualified& q : tally.qualified) {
      if (declared.count(q.name) == 0) continue;
      sum.count += q.count;
      if (first == nullptr || q.first.line < first->line) first = &q.first;
    }
    // The first file in list order wins, whatever its line number. The pointer leads into
    // `tallies`, which must outlive the sum.
    if (first != nullptr && sum.first == nullptr) {
      sum.first = first;
      sum.file = i;
    }
  }
  return sum;
}

}  // namespace vandrel
