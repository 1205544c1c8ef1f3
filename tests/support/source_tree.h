// Test code: the files of the source tree (the README, the manual page,
// doc/internals.md, the example), for the tests that hold them against the
// code. VANDREL_SOURCE_DIR is set by tests/CMakeLists.txt.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vandrel::testing {

// The bytes of the file at `relative` below the source tree; a file that
// cannot be read fails the test that asks.
inline std::string SourceText(const std::string& relative) {
  std::ifstream file(std::string(VANDREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(file) << relative;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of `text`, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line of troff as it reads: the font macro at its start and the blank
// after it, the quotes and the escaped dashes gone.
inline std::string Unescaped(std::string line) {
  if (line.rfind('.', 0) == 0) line.erase(0, std::min(line.find(' '), line.size()));
  if (!line.empty() && line.front() == ' ') line.erase(0, 1);
  std::string plain;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else if (line[i] != '"') {
      plain += line[i];
    }
  }
  return plain;
}

}  // namespace vandrel::testing
