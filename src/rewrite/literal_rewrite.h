// Test code: the rewriting of ModifyFile written out step by step as plain
// loops, with its own lowering and searching, slow and obviously right. The
// differential tests hold the product's rewriting against it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::literal {

// The lines of the listed file `file_name`, rewritten in place with the
// header mode starting true.
void RewriteLines(std::vector<std::string>& lines, std::string_view prefix, std::string_view file_name,
                  const std::vector<std::string>& rename_list);

// File bytes split into lines: a line ends at CR, LF or CR LF; bytes after
// the last line end form a last line only when there are any.
std::vector<std::string> SplitLines(std::string_view bytes);

// What ModifyFile writes for a source file holding `bytes`: the split lines,
// rewritten, each followed by CR LF.
std::string RewriteFile(std::string_view bytes, std::string_view prefix, std::string_view file_name,
                        const std::vector<std::string>& rename_list);

}  // namespace vandrel::literal
