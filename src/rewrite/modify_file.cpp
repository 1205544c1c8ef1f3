#include "rewrite/modify_file.h"

#include <cstddef>

#include "platform/file_system.h"
#include "rewrite/text_search.h"

namespace vandrel {

namespace {

constexpr std::string_view kAsmSwitchFile = "delphidef.inc";
constexpr std::string_view kAsmSwitch = "{$define asm_version}";
// The occurrence number is an 8-bit counter; a name that the prefix itself
// contains would otherwise be found again after every replacement.
constexpr int kMaxOccurrence = 255;

bool Contains(std::string_view lowered_line, std::string_view word) { return PosOf(word, lowered_line) > 0; }

// Header mode starts on "uses" or "unit " and ends on any of the body words;
// plain substring tests, and the body test wins when both hold.
void UpdateHeaderMode(std::string_view line, bool& header_mode) {
  const std::string lowered = LowerAscii(line);
  if (Contains(lowered, "uses") || Contains(lowered, "unit ")) header_mode = true;
  for (std::string_view word : {"var", "const", "resourcestring", "begin", "end of uses"})
    if (Contains(lowered, word)) header_mode = false;
}

// The unit name to look for: in the header the entry up to its first "."
// (the whole entry when it has none); in the body the entry up to and
// including its first "." (nothing when it has none).
std::string_view SearchName(std::string_view entry, bool header_mode) {
  std::size_t dot = PosOf(".", entry);
  if (header_mode) return dot == 0 ? entry : entry.substr(0, dot - 1);
  return dot == 0 ? std::string_view() : entry.substr(0, dot);
}

void PrefixOccurrences(std::string& line, std::string_view prefix, std::string_view name) {
  const std::string lowered_name = LowerAscii(name);
  const std::string replacement = std::string(prefix) + std::string(name);
  for (int k = 1; k <= kMaxOccurrence; ++k) {
    std::size_t p = NthPos(lowered_name, LowerAscii(line), k);
    if (p == 0) break;
    line.replace(p - 1, name.size(), replacement);
  }
}

}  // namespace

std::string OutputName(std::string_view prefix, std::string_view file_name, bool rename) {
  std::string name = rename ? std::string(prefix) + std::string(file_name) : std::string(file_name);
  return JoinPath(kOutputFolder, name);
}

void RewriteLines(std::vector<std::string>& lines, std::string_view prefix, std::string_view file_name,
                  const std::vector<std::string>& rename_list) {
  const bool asm_switch_file = LowerAscii(file_name) == kAsmSwitchFile;
  bool header_mode = true;
  for (std::string& line : lines) {
    if (asm_switch_file && Contains(LowerAscii(line), kAsmSwitch)) line.insert(PosOf("{", line), ".");
    for (const std::string& entry : rename_list) {
      UpdateHeaderMode(line, header_mode);
      std::string_view name = SearchName(entry, header_mode);
      if (!name.empty()) PrefixOccurrences(line, prefix, name);
    }
  }
}

void ModifyFile(std::string_view prefix, const std::string& file_name, bool rename, const LineList& rename_list) {
  LineList source;
  source.load(file_name);
  RewriteLines(source.lines(), prefix, file_name, rename_list.lines());
  source.save(OutputName(prefix, file_name, rename));
}

}  // namespace vandrel
