/*
 * Joins a program and its arguments into one command line, splits such a line into words again,
 * and raises the failure that names it.
 */
#include "base/command_line.h"

#include <utility>

#include "base/failure.h"

namespace vandrel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string FormCommandLine(std::string_view program, std::string_view arguments) {
  std::string line;
  // A second pair of quotes would cancel the first: "a b" would become ""a b"", which
  // SplitCommandLine breaks at the blank.
  if (program.find('"') == std::string_view::npos) {
    line += '"';
    line += program;
    line += '"';
  } else {
    line += program;
  }
  if (!arguments.empty()) {
    line += ' ';
    line += arguments;
  }
  return line;
}

std::vector<std::string> SplitCommandLine(std::string_view command_line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t end = command_line.size();
  for (;;) {
    while (i < end && IsBlank(command_line[i])) ++i;
    // Tested after the blanks are skipped, so trailing blanks add no empty word, while a bare ""
    // still reaches push_back as one.
    if (i == end) break;
    std::string word;
    bool quoted = false;
    for (; i < end && (quoted || !IsBlank(command_line[i])); ++i) {
      if (command_line[i] == '"')
        quoted = !quoted;
      else
        word += command_line[i];
    }
    words.push_back(std::move(word));
  }
  return words;
}

void FailToExecute(const std::string& command_line, long long code, std::vector<std::string> hint) {
  Fail("EOSError", "Failed to execute " + command_line + " : " + std::to_string(code), std::move(hint));
}

}  // namespace vandrel
