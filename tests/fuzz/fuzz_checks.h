// The properties that the fuzz targets check, as plain functions: the
// libFuzzer entry points call them on every generated input, and the normal
// test run replays the seed corpora through them without libFuzzer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::fuzz {

// Line lists over arbitrary file bytes: the split agrees with the literal
// reference, no line holds CR or LF, the joined form has CR LF after every
// line and splits back into the same lines; and the same through real files:
// LineList::load gives those lines, LineList::save writes the joined form,
// and loading that again gives the lines once more.
// `through_files` false leaves out the files. Empty when everything holds,
// else what did not.
std::string CheckLineList(std::string_view bytes, bool through_files = true);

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
// for the prefix "kol": RewriteLines on the split source, and ModifyFile on
// the source saved in a scratch folder, whose output file must hold the
// reference's lines each followed by CR LF.
// `through_files` false leaves out ModifyFile. Empty when both agree with the
// reference, else a description of the case.
std::string CheckRewrite(std::string_view bytes, bool through_files = true);

// The files cost some thirty times the rest of a check, so the fuzz targets
// take them for one input in eight, picked by a hash of its bytes, so that
// a finding replays the same way.
bool SampledForFiles(std::string_view bytes);

}  // namespace vandrel::fuzz
