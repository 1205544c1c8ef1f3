// Rewriting the listed source files of the library into their adapted
// copies.
//
// The rule. A source is split into lines (a line ends at CR, LF or CR LF;
// see LineList::load), each line is rewritten, and the copy holds every
// line followed by CR LF. Letter case is ignored by lowering "A".."Z" to
// "a".."z" on both sides of a comparison; every other byte stands for
// itself. The header mode is true at the start of every file and carries
// from line to line. For each line L, in order:
// 1. The assembler switch: when the listed name of the file is
//    "delphidef.inc" (the whole name, in any letter case; with a folder part
//    it is not) and L holds "{$define asm_version}", a "." goes in directly
//    after the first "{" of L.
// 2. Then for each rename entry E, in list order:
//    a. The mode update, on L as it stands (earlier entries may have
//       changed it): if L holds a mode keyword that sends to the header
//       (kModeWords in mode_words.h: "uses", "unit " with its blank, ...),
//       the mode becomes header; then if L holds one that sends to the body
//       ("var", "begin", ...), it becomes body (so body wins). Plain
//       substring tests: "variant" and "BeginUpdate" switch to the body,
//       "causes" to the header, in comments and strings alike.
//    b. The search name N: in the header, E up to its first "." (all of E
//       when it has none); in the body, E up to and including its first "."
//       (nothing when it has none, and then E changes nothing).
//    c. The occurrences: for k = 1, 2, ... up to 255 at most, the k-th
//       occurrence of N in L, counting overlapping ones (each search starts
//       one byte after the start of the one before), is replaced by the
//       prefix followed by N as E spells it; the loop ends at the first k
//       that finds none. The prefix thus goes before each occurrence once,
//       as the k-th occurrence after a replacement is the one just made;
//       the cap of 255 (an 8-bit counter) ends the loop for a name that the
//       prefix itself contains ("ol" and "kol").
// With the prefix "kol" and the entries graphs.pas and tools.pas,
// "uses Windows, Graphs, Tools;" in the header becomes
// "uses Windows, kolgraphs, koltools;", and "x := Graphs.Count;" in the body
// becomes "x := kolgraphs.Count;".
//
// Where the fast paths keep to it:
// - rewrite_rules.h: the entries, their search names and replacements, the
//   one automaton over all names and keywords, and the checks of what an
//   inserted prefix can do, built once per run and shared by all threads;
//   ModeAfter() is the mode update of step a;
// - line_rewriter.h: one line, step 1 and step 2 for the entries whose name
//   the line holds (for the others step a gives what it gave the first
//   entry, and step c finds nothing);
// - file_rewriter.h: the lines of a file, with the runs of lines that hold
//   no name of their mode passed on unchanged, as every step leaves them,
//   but for the mode;
// - line_sink.h: the copy's bytes, CR LF after each line;
// - modify_files.cpp: the files of a run, rewritten ahead by helper threads
//   and saved in list order.
// tests/reference/ has the rule transcribed step by step, and the tests
// hold every path against it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "platform/output_folder.h"
#include "rewrite/line_changes.h"
#include "rewrite/rename_flags.h"
#include "rewrite/rewrite_rules.h"

namespace vandrel {

// One file of a run: the listed name (read from the current folder, and the
// name that decides the assembler switch) and the path of its copy.
struct FileJob {
  std::string source;
  std::string output;
};

// Reads the source, rewrites it and writes the copy, creating it or
// replacing the file of its name (written under another name and renamed
// over it, see platform/output_folder.h); the folder of the copy must exist. Fails with EFOpenError or
// EReadError for the source, EFCreateError or EInOutError "Disk Full" for
// the copy.
void ModifyFile(const RewriteRules& rules, const FileJob& job);

// ModifyFile() for each job in turn, the copies made in `folder` (their
// paths below it), with `before_each` called before each one, and the same
// outcome: the same files written with the same bytes, and
// on a failure the same failure, with the outputs of the earlier jobs
// written and none of the later ones. Where the machine has processors to
// spare, helper threads read and rewrite the next files into memory while
// this thread saves the current one; while they run, when together they take
// every processor the process may use, this thread keeps to one processor
// and each helper to another, and afterwards this thread may use all the
// processors it could before (unless they were changed from outside
// meanwhile). The identities of the copies written, where the system tells
// them. With `watch`, its tallies get one FlagTally per job.
std::vector<FileIdentity> ModifyFiles(const RewriteRules& rules, const std::vector<FileJob>& jobs, OutputFolder& folder,
                                      const std::function<void()>& before_each, RenameWatch* watch = nullptr);

}  // namespace vandrel
