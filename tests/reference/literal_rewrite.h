// Test code: the rewriting of ModifyFile written out step by step as plain
// loops, with its own lowering and searching, slow and obviously right, and
// the line list's 1-based searches and checked indexes beside it. The
// differential tests and the fuzz checks hold the product against it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::literal {

// The 1-based position of the first occurrence of `needle` in `text`, byte
// for byte; 0 when there is none, and always 0 for an empty needle.
std::size_t PosOf(std::string_view needle, std::string_view text);

// The 1-based position of the n-th occurrence of `needle` in `text`,
// overlapping occurrences counted ("aa" occurs in "aaa" at 1 and 2); 0 when
// n < 1, the needle is empty, or there are fewer than n occurrences.
std::size_t NthPos(std::string_view needle, std::string_view text, long long n);

// The lines of the listed file `file_name`, rewritten in place with the
// header mode starting true.
void RewriteLines(std::vector<std::string>& lines, std::string_view prefix, std::string_view file_name,
                  const std::vector<std::string>& rename_list);

// File bytes split into lines: a line ends at CR, LF or CR LF; bytes after
// the last line end form a last line only when there are any.
std::vector<std::string> SplitLines(std::string_view bytes);

// The lines as a saved list file holds them: each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// Line `i` of a list, and its replacement, for 0 <= i < count; outside that
// both fail with EStringListError "List index (%d) out of bounds".
const std::string& GetLine(const std::vector<std::string>& lines, int i);
void PutLine(std::vector<std::string>& lines, int i, std::string line);

// What ModifyFile writes for a source file holding `bytes`: the split lines,
// rewritten, each followed by CR LF.
std::string RewriteFile(std::string_view bytes, std::string_view prefix, std::string_view file_name,
                        const std::vector<std::string>& rename_list);

}  // namespace vandrel::literal
