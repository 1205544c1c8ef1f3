/*
 * Runs the product's rewriting in memory and checks reported prefix places. One LineRewriter
 * serves all lines of a file, since its state carries from line to line.
 */
#include "support/rewrite_lines.h"

#include "rewrite/file_rewriter.h"
#include "rewrite/line_rewriter.h"

namespace vandrel::testing {

void RewriteLines(const RewriteRules& rules, std::string_view file_name, std::vector<std::string>& lines) {
  LineRewriter rewriter(rules);
  rewriter.StartFile(file_name);
  for (std::string& line : lines) {
    const std::string_view rewritten = rewriter.Rewrite(line);
    // The result may be a view of the line itself; only a different view is copied back.
    if (rewritten.data() != line.data() || rewritten.size() != line.size()) line.assign(rewritten);
  }
}

void RewriteLines(std::vector<std::string>& lines, std::string_view prefix, std::string_view file_name,
                  const std::vector<std::string>& rename_list) {
  const RewriteRules rules(prefix, rename_list);
  RewriteLines(rules, file_name, lines);
}

std::string RewriteBytes(const RewriteRules& rules, std::string_view file_name, std::string_view bytes) {
  StringSink sink;
  FileRewriter rewriter(rules);
  rewriter.Rewrite(file_name, bytes, sink);
  return sink.bytes;
}

AutomatonLimits CompactLimits() {
  AutomatonLimits limits;
  limits.most_dense_bytes = 0;
  return limits;
}

std::optional<std::string> WithPrefixesAt(std::string_view before, std::span<const Replacement> replacements) {
  std::string rebuilt;
  std::size_t copied = 0;
  for (const Replacement& r : replacements) {
    // Places must ascend and lie within the line; otherwise copied would run backwards or substr
    // would throw.
    if (r.before_at < copied || r.before_at > before.size()) return std::nullopt;
    rebuilt.append(before.substr(copied, r.before_at - copied));
    // With "a b" and prefixes at 0 and 2, the second must report 5, the length of "kola " built so
    // far.
    if (r.after_at != rebuilt.size()) return std::nullopt;
    rebuilt += "kol";
    copied = r.before_at;
  }
  return rebuilt.append(before.substr(copied));
}

}  // namespace vandrel::testing
