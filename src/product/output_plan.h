// Which listed files are written under which names, and which of them the
// clean-up deletes: decided here alone, once per run, from the two lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "product/fixed_names.h"
#include "text_files/line_list.h"

namespace vandrel {

// The path of a listed file's copy: in the output folder, with `prefix`
// before the listed name when `rename` is set, in the form the system gives
// the files the tool creates (LocalFileName: lower case on POSIX).
// `folder` is the output folder's name as the system finds it.
std::string OutputName(std::string_view prefix, std::string_view file_name, bool rename,
                       std::string_view folder = kOutputFolder);

class OutputPlan {
 public:
  // Built once from the lists, with lookups made once, so that the cost
  // grows with the lengths of the lists, not with their product. The copies
  // go into `folder`: the output folder as the system finds it. `prefix` is
  // the one the rewriting puts before the renamed units' names: the run
  // gives the rewriting prefix(), so that the copies' names and the
  // references to them agree.
  OutputPlan(std::string_view prefix, const LineList& need_list, const LineList& rename_list,
             std::string_view folder = kOutputFolder);

  const std::string& prefix() const { return prefix_; }

  // The copy of each entry of the need list, by its index: with the prefix
  // when some rename entry equals the entry ignoring ASCII case.
  const std::vector<std::string>& outputs() const { return outputs_; }

  // What the clean-up deletes, each path once, in the order in which it
  // first comes up when, for each entry n of the need list and within it for
  // each entry r of the rename list, both in order, unless ".txt" occurs in
  // n (letter case counting): the prefixed copy of n when r equals n byte
  // for byte, else its unprefixed copy. Nothing when either list is empty.
  // Unlike the renaming, the comparison counts letter case, so a file whose
  // two entries differ in case only keeps its prefixed copy.
  const std::vector<std::string>& deletions() const { return deletions_; }

 private:
  std::string prefix_;
  std::vector<std::string> outputs_;
  std::vector<std::string> deletions_;
};

}  // namespace vandrel
