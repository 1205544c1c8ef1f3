// Test code: lists of lines made in memory, and written to a file as a saved
// list holds them, each followed by CR LF, through the product's writer (so
// its names reach the files the product's own opening finds).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "text_files/line_list.h"

namespace vandrel::testing {

// A list holding `lines`, as if loaded from a file of them.
inline LineList ListOf(std::vector<std::string> lines) {
  LineList list;
  list.lines() = std::move(lines);
  return list;
}

// Creates or empties the file and writes the lines; fails as the writer of
// the rewritten copies does (EFCreateError, EInOutError "Disk Full").
void SaveLines(const std::vector<std::string>& lines, const std::string& path);
inline void SaveLines(const LineList& list, const std::string& path) { SaveLines(list.lines(), path); }

}  // namespace vandrel::testing
