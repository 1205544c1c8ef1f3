// Test code: the files of the source tree (the README, the manual page,
// doc/internals.md, the example), for the tests that hold them against the
// code. VANDREL_SOURCE_DIR is set by tests/CMakeLists.txt.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace vandrel::testing
