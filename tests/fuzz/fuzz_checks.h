// The properties that the fuzz targets check, as plain functions: the
// libFuzzer entry points call them on every generated input, and the normal
// test run replays the seed corpora through them without libFuzzer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::fuzz {

// How far a check goes: the bytes in memory only; also through files; and,
// for the rewriting, also through a large file.
enum class Depth { kMemory, kFiles, kLargeFile };

// Line lists over arbitrary file bytes: the split agrees with the literal
// reference, no line holds CR or LF, the joined form has CR LF after every
// line and splits back into the same lines; and the same through real files:
// LineList::load gives those lines, the writer of the copies writes the
// joined form, and loading that again gives the lines once more.
// Below Depth::kFiles the files are left out. Empty when everything holds,
// else what did not.
std::string CheckLineList(std::string_view bytes, Depth depth = Depth::kLargeFile);

// One rewriting case taken apart from fuzz bytes: the listed file name up to
// the first byte 0, the rename list (split as a list file is) up to the
// second, and the source file's bytes after it. Missing parts are empty.
struct RewriteInput {
  std::string file_name;
  std::vector<std::string> rename_list;
  std::string source;
};
RewriteInput DecodeRewriteInput(std::string_view bytes);
// The bytes that DecodeRewriteInput() takes apart into `input` (the rename
// entries each followed by CR LF).
std::string EncodeRewriteInput(const RewriteInput& input);

// The product's rewriting against the literal reference of the test code,
// for the prefix "kol": line by line on the split source (with the dense
// and with the compact automaton); the lines its watcher is told of, which
// must be the lines that change; and ModifyFile on
// the source saved in a scratch folder, whose output file must hold the
// reference's lines each followed by CR LF, three times in a row with one
// set of rules as a run uses them (the middle file under a name that turns
// the assembler switch the other way); then ModifyFile on the source
// repeated to some 70 KiB against the line by line rewriting of the same
// lines.
// Depth::kFiles leaves out the large file, kMemory ModifyFile too. Empty
// when both agree with the reference, else a description of the case.
std::string CheckRewrite(std::string_view bytes, Depth depth = Depth::kLargeFile);

// The files cost some thirty times the rest of a check and the large file
// some thousand times, so the fuzz targets take the files for one input in
// 8 and the large file for one in 128, picked by a hash of the bytes so
// that a finding replays the same way. The replay of the corpora
// takes everything for every input.
Depth SampledDepth(std::string_view bytes);

}  // namespace vandrel::fuzz
