/*
 * Picks the unit folders out of the compiler's verbose output, line by line, keeping their order
 * and any duplicates.
 */
#include "lists/compiler_units.h"

#include "lists/text_bytes.h"
#include "text_files/line_list.h"

namespace vandrel {

namespace {

constexpr std::string_view kUnitPathLine = "Using unit path: ";

}  // namespace

std::vector<std::string> UnitFoldersFromOutput(std::string_view output) {
  std::vector<std::string> folders;
  for (const std::string& line : SplitLines(output)) {
    // The marker may stand anywhere in the line, so text before it does no harm.
    const std::size_t at = line.find(kUnitPathLine);
    if (at == std::string::npos) continue;
    std::string folder = Trimmed(std::string_view(line).substr(at + kUnitPathLine.size()));
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (!folder.empty()) folders.push_back(folder);
  }
  return folders;
}

}  // namespace vandrel
