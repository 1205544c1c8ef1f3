// Test code: the product's rewriting into memory, one line at a time
// (LineRewriter) and as a whole file's bytes (FileRewriter), for tests that
// look at lines rather than files.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "rewrite/line_changes.h"
#include "rewrite/line_sink.h"
#include "rewrite/pattern_scanner.h"
#include "rewrite/rewrite_rules.h"

namespace vandrel::testing {

// `before` with the prefix "kol" put in at `replacements`, as their places
// in both lines say; none when they are out of order or the place of one in
// the line as written does not follow from those before it.
std::optional<std::string> WithPrefixesAt(std::string_view before, std::span<const Replacement> replacements);

// Lines and runs joined as a LineWriter writes them.
class StringSink final : public LineSink {
 public:
  void Put(std::string_view line) override { bytes.append(line).append("\r\n"); }
  char* ReserveLine(std::size_t size) override {
    bytes.append(size, '\0').append("\r\n");
    return bytes.data() + bytes.size() - size - 2;
  }
  void PutLines(std::string_view lines) override { bytes.append(lines); }
  std::string bytes;
};

// The lines of the file listed as `file_name`, rewritten in place one after
// the other, the header mode starting true.
void RewriteLines(const RewriteRules& rules, std::string_view file_name, std::vector<std::string>& lines);
void RewriteLines(std::vector<std::string>& lines, std::string_view prefix, std::string_view file_name,
                  const std::vector<std::string>& rename_list);

// What ModifyFile writes for a source holding `bytes`.
std::string RewriteBytes(const RewriteRules& rules, std::string_view file_name, std::string_view bytes);

// Automaton limits that leave no room for a dense table: the rules then
// scan with the trie and its fail links.
AutomatonLimits CompactLimits();

// Whether the automaton is of the dense kind, rather than the compact one.
inline bool IsDense(const PatternAutomaton& automaton) {
  return automaton.WithKind(
      [](const auto& kind) { return std::is_same_v<std::decay_t<decltype(kind)>, DenseAutomaton>; });
}

}  // namespace vandrel::testing
