// Test code: the rewriting of listed files as the run does it, one file at a
// time, with each copy named as the run names it.
#pragma once

#include <string>
#include <string_view>

#include "platform/line_list.h"
#include "rewrite/modify_file.h"
#include "rewrite/output_plan.h"

namespace vandrel::testing {

// The job of a listed file: its copy in the output folder, prefixed when
// `rename` is set.
inline FileJob JobFor(const std::string& file_name, bool rename, std::string_view prefix = "kol") {
  return FileJob{file_name, OutputName(prefix, file_name, rename)};
}

// ModifyFile() of one listed file with rules of its own.
inline void ModifyListed(std::string_view prefix, const std::string& file_name, bool rename,
                         const LineList& rename_list) {
  const RewriteRules rules(prefix, rename_list);
  ModifyFile(rules, JobFor(file_name, rename, prefix));
}

}  // namespace vandrel::testing
