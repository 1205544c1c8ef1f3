// Which replacements of the rewriting rename something other than a unit,
// for the report of `vandrel --check` and the warning of a run. In code a
// unit's name only ever starts a chain of names ("Graphs.Count"), so a
// replacement in code is flagged when
// - it falls inside a longer word (line_changes.h: "FObjects" becomes
//   "FkolObjects");
// - its name is reached through a "." itself ("Self.RichEdit.Handle");
// - its name is a whole word followed by "." that one of the listed files
//   declares as an identifier of its own (pascal_scan.h): with a parameter
//   RichEdit, "RichEdit.Handle" is the parameter's field, and
//   "kolRichEdit.Handle" names what no unit holds;
// - it renames the declaration of such an identifier itself (a parameter
//   RichEdit in a heading that the header mode reaches).
// The last needs the declarations of every listed file, so a file's tally
// keeps its whole-word qualified replacements by name, and SumFlags()
// judges them once all files are known. Replacements in comments and string
// literals are told apart and never flagged: they rename nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/line_changes.h"
#include "rewrite/pascal_scan.h"

namespace vandrel {

// What one replacement is.
struct RenameVerdict {
  SourcePlace place = SourcePlace::kCode;
  bool inside_word = false;
  bool after_dot = false;
  const Declaration* declaration = nullptr;  // the one it renames, if any
  // The replaced name, lowered, when it is a whole word followed by "."
  // (in code, and neither of the above); empty otherwise.
  std::string qualified;
  bool flagged_alone() const {
    return place == SourcePlace::kCode && (inside_word || after_dot || declaration != nullptr);
  }
};

// The verdict on `replacement` of `line` of the source that `scan` read.
RenameVerdict JudgeReplacement(const PascalScan& scan, const ChangedLine& line, const Replacement& replacement);

// Whether `name`, as spelt in a source, is a name that the rename list
// renames (its header form): the declarations a scan keeps.
bool IsRenamedName(const RenameNames& names, std::string_view name);

// A line kept for the warning: its number, and at most kMostKept bytes of
// the line as read and as written.
struct KeptLine {
  static constexpr std::size_t kMostKept = 1024;
  std::size_t line = 0;  // 0: none kept
  std::string before;
  std::string after;
};

// The flags of one file of a run.
struct FlagTally {
  std::size_t flagged = 0;       // inside longer words, reached through a "." or declarations
  std::size_t inside_words = 0;  // of them
  KeptLine first;                // of them
  std::vector<std::string> declared;  // the renamed names it declares, lowered, each once
  struct Qualified {
    std::string name;  // lowered
    std::size_t count = 0;
    KeptLine first;
  };
  std::vector<Qualified> qualified;  // its whole-word qualified replacements in code, by name
};

// A ChangeWatcher of one file's rewriting that fills its tally. It reads
// the source with PascalScan as far as the replacements it is told of
// need, and, in Finish(), the rest for the declarations, as far as the
// rest can declare a renamed name at all.
class FlagCounter final : public ChangeWatcher {
 public:
  FlagCounter(const RenameNames& names, std::string_view source, FlagTally* tally);

  // Once the rewriting has told every line: notes the renamed names the
  // source declares in the tally.
  void Finish();

 private:
  void OnChanged(const ChangedLine& line) override;
  void Keep(const ChangedLine& line, KeptLine* kept);

  PascalScan scan_;
  FlagTally* tally_;
  // The number of the line that starts at counted_to_, counted on as
  // lines are kept.
  std::size_t counted_to_ = 0;
  std::size_t line_number_ = 1;
};

// The tallies of a run's files, one per file, in list order.
struct RenameWatch {
  explicit RenameWatch(const RenameNames& watched) : names(watched) {}
  const RenameNames& names;
  std::vector<FlagTally> tallies;
};

// The flags of all files: how many, how many of them inside longer words,
// and the first in list order (its file's index and line; none when the
// count is 0).
struct FlagSum {
  std::size_t count = 0;
  std::size_t inside_words = 0;
  std::size_t file = 0;
  const KeptLine* first = nullptr;
};
FlagSum SumFlags(const std::vector<FlagTally>& tallies);

}  // namespace vandrel
