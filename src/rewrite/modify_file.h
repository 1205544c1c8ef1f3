// Rewriting one source file of the library into its adapted copy.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_list.h"

namespace vandrel {

// Rewrites the lines of the file listed as `file_name`, in place:
// - in "delphidef.inc" (the whole listed name, any letter case) a line that
//   holds "{$define asm_version}" gets a "." after its first "{";
// - every name of `rename_list` gets `prefix`: as the bare unit name while the
//   file is in its header (unit line, uses clauses), as the qualified
//   reference (name and ".") in the body.
void RewriteLines(std::vector<std::string>& lines, std::string_view prefix, std::string_view file_name,
                  const std::vector<std::string>& rename_list);

class LineRewriter;
struct FileJob;

// What the rewriting of a run's files depends on besides each file: the
// prefix and the rename list, made into the search automaton, the search
// names and their replacements once, for all the files of the run. It also
// lends every file the working room of the rewriting (line buffers, the hits
// scanned ahead), which each file starts afresh, so it serves one file at a
// time.
class RewriteRules {
 public:
  RewriteRules(std::string_view prefix, const LineList& rename_list);
  ~RewriteRules();
  RewriteRules(const RewriteRules&) = delete;
  RewriteRules& operator=(const RewriteRules&) = delete;

  const std::string& prefix() const { return prefix_; }

  // A rewriter of its own for another thread, built from the same prefix and
  // rename list.
  std::unique_ptr<LineRewriter> NewRewriter() const;

 private:
  friend void ModifyFile(const RewriteRules& rules, const FileJob& job);
  friend void ModifyFiles(const RewriteRules& rules, const std::vector<FileJob>& jobs,
                          const std::function<void()>& before_each);

  std::string prefix_;
  std::vector<std::string> rename_list_;
  std::unique_ptr<LineRewriter> rewriter_;
};

// One file of a run: the listed name, and the path of its copy, decided by
// the caller.
struct FileJob {
  std::string source;
  std::string output;
};

// Loads the job's source, rewrites it and saves it as its output: the bytes
// that LineList::load, RewriteLines and LineList::save would give, with the
// file read into one buffer and the result written in large blocks. The
// output's folder must exist. Fails as LineList::load and LineList::save do.
void ModifyFile(const RewriteRules& rules, const FileJob& job);

// ModifyFile() for each job in turn, with `before_each` called before each
// one, and the same outcome: the same files written with the same bytes, and
// on a failure the same failure, with the outputs of the earlier jobs
// written and none of the later ones. Where the machine has processors to
// spare, helper threads read and rewrite the next files into memory while
// this thread saves the current one.
void ModifyFiles(const RewriteRules& rules, const std::vector<FileJob>& jobs, const std::function<void()>& before_each);

}  // namespace vandrel
