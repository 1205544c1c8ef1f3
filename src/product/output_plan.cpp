#include "product/output_plan.h"

#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "platform/file_system.h"

namespace vandrel {

std::string OutputName(std::string_view prefix, std::string_view file_name, bool rename, std::string_view folder) {
  const std::string name = rename ? std::string(prefix) + std::string(file_name) : std::string(file_name);
  return JoinPath(folder, LocalFileName(name));
}

OutputPlan::OutputPlan(std::string_view prefix, const LineList& need_list, const LineList& rename_list,
                       std::string_view folder)
    : prefix_(prefix) {
  const std::vector<std::string>& need = need_list.lines();
  const std::vector<std::string>& rename = rename_list.lines();

  std::unordered_set<std::string> lowered_renames;
  // The first index of each rename entry as written.
  std::unordered_map<std::string_view, std::size_t> first_index;
  for (std::size_t j = 0; j < rename.size(); ++j) {
    lowered_renames.insert(LowerAscii(rename[j]));
    first_index.try_emplace(rename[j], j);
  }

  outputs_.reserve(need.size());
  for (const std::string& entry : need)
    outputs_.push_back(OutputName(prefix_, entry, lowered_renames.count(LowerAscii(entry)) != 0, folder));

  if (rename.empty()) return;
  // The first rename entry that differs from a given name is the first one
  // of the list, or, for that very name, the first that differs from it.
  std::size_t first_other = rename.size();
  for (std::size_t j = 1; j < rename.size() && first_other == rename.size(); ++j)
    if (rename[j] != rename[0]) first_other = j;

  std::unordered_set<std::string> deleted;
  const auto delete_once = [&](std::string path) {
    if (deleted.insert(path).second) deletions_.push_back(std::move(path));
  };
  for (const std::string& entry : need) {
    // Rewritten text files stay; the test is on the name as listed.
    if (entry.find(".txt") != std::string::npos) continue;
    const auto equal = first_index.find(entry);
    const std::size_t equal_at = equal == first_index.end() ? rename.size() : equal->second;
    const std::size_t other_at = rename[0] != entry ? 0 : first_other;
    if (equal_at < other_at) {
      delete_once(OutputName(prefix_, entry, true, folder));
      if (other_at < rename.size()) delete_once(OutputName(prefix_, entry, false, folder));
    } else {
      delete_once(OutputName(prefix_, entry, false, folder));
      if (equal_at < rename.size()) delete_once(OutputName(prefix_, entry, true, folder));
    }
  }
}

}  // namespace vandrel
