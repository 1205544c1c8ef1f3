#include "rewrite/rewrite_rules.h"

#include <algorithm>
#include <iterator>

#include "base/failure.h"
#include "platform/machine.h"
#include "base/ascii.h"

namespace vandrel {

namespace {

// The search name of an entry: in the header the entry up to its first "."
// (all of it when it has none); in the body the entry up to and including
// its first "." (nothing when it has none).
std::size_t HeaderSize(std::string_view entry) {
  std::size_t dot = entry.find('.');
  return dot == std::string_view::npos ? entry.size() : dot;
}

std::size_t BodySize(std::string_view entry) {
  std::size_t dot = entry.find('.');
  return dot == std::string_view::npos ? 0 : dot + 1;
}

}  // namespace

AutomatonLimits RewriteRules::RunLimits() {
  AutomatonLimits limits;
  const std::uint64_t memory = PhysicalMemoryBytes();
  if (memory != 0) limits.most_bytes = static_cast<std::size_t>(std::min<std::uint64_t>(memory / 2, SIZE_MAX));
  return limits;
}

RewriteRules::RewriteRules(std::string_view prefix, const std::vector<std::string>& rename_entries,
                           const AutomatonLimits& limits)
    : prefix_(prefix),
      automaton_(CollectPatterns(rename_entries, limits), limits) {
  const PatternAutomaton& automaton = automaton_;
  const std::size_t ids = static_cast<std::size_t>(automaton.pattern_count());
  IndexEntries([](const Entry& entry, int k) { return k == 0 ? entry.header_id : entry.body_id; }, &entry_start_,
               &entry_list_);
  for (const bool header : {false, true})
    IndexEntries([header](const Entry& entry, int k) { return k != 0 ? -1 : header ? entry.header_id : entry.body_id; },
                 &mode_entry_start_[ModeIndex(header)], &mode_entries_[ModeIndex(header)]);
  roles_.assign(ids, 0);
  for (const Entry& entry : entries_) {
    if (entry.header_id >= 0) roles_[static_cast<std::size_t>(entry.header_id)] |= kName | kHeaderName;
    if (entry.body_id >= 0) roles_[static_cast<std::size_t>(entry.body_id)] |= kName | kBodyName;
  }
  for (std::size_t i = 0; i < kModeWordCount; ++i) roles_[static_cast<std::size_t>(mode_ids_[i])] |= ModeWordRoles(i);
  // What each state where patterns end stands for, looked up once per hit.
  output_roles_.assign(automaton.output_count(), 0);
  for (std::size_t index = 0; index < output_roles_.size(); ++index)
    automaton.ForEachPatternOf(index, [&](int id) { output_roles_[index] |= roles_[static_cast<std::size_t>(id)]; });
  WorkOutRescanChecks();
  IndexNameEnds();
}

void RewriteRules::IndexNameEnds() {
  const PatternAutomaton& automaton = automaton_;
  const std::size_t outputs = automaton.output_count();
  for (const bool header : {false, true}) {
    std::vector<std::uint32_t>& start = name_end_start_[ModeIndex(header)];
    std::vector<NameEnd>& ends = name_ends_[ModeIndex(header)];
    std::vector<RescanSet>& rescan = output_rescan_[ModeIndex(header)];
    start.assign(outputs + 1, 0);
    rescan.assign(outputs, 0);
    for (std::size_t index = 0; index < outputs; ++index) {
      start[index] = static_cast<std::uint32_t>(ends.size());
      automaton.ForEachPatternOf(index, [&](int id) {
        if ((roles_[static_cast<std::size_t>(id)] & kName) == 0) return;
        for (const int entry : EntriesSearching(id, header)) {
          ends.push_back(NameEnd{static_cast<std::uint32_t>(automaton.pattern_length(id)), entry});
          const RescanCheck& check = entries_[static_cast<std::size_t>(entry)].rescan[ModeIndex(header)];
          rescan[index] |= check.breakable_words;
          if (check.makes_patterns || check.overlaps_itself) rescan[index] |= kAnyRescan;
        }
      });
    }
    start[outputs] = static_cast<std::uint32_t>(ends.size());
  }
}

PatternTrie RewriteRules::CollectPatterns(const std::vector<std::string>& rename_entries,
                                          const AutomatonLimits& limits) {
  PatternTrie trie;
  for (std::size_t i = 0; i < kModeWordCount; ++i) mode_ids_[i] = trie.Add(kModeWords[i].text);
  // Both search names of an entry are beginnings of its longer one, so one
  // lowered copy and one replacement text serve both. The room is checked
  // before it is taken: the automaton needs some bytes per trie node.
  std::size_t arena = 0;
  for (const std::string& listed : rename_entries) arena += std::max(HeaderSize(listed), BodySize(listed));
  if (arena > limits.most_bytes / PatternTrie::kCompactBytesPerNode) Fail("EOutOfMemory", "Out of memory");
  lowered_.reserve(arena);
  trie.Reserve(arena);
  replacements_.reserve(arena + rename_entries.size() * prefix_.size());
  entries_.reserve(rename_entries.size());
  for (const std::string& listed : rename_entries) {
    Entry entry{};
    entry.header_size = HeaderSize(listed);
    entry.body_size = BodySize(listed);
    const std::string_view longer = std::string_view(listed).substr(0, std::max(entry.header_size, entry.body_size));
    entry.lowered_at = lowered_.size();
    for (char c : longer) lowered_ += LowerAscii(c);
    entry.replacement_at = replacements_.size();
    replacements_.append(prefix_).append(longer);
    // The body name is the header name and its "."; the trie takes it from
    // where the header name ends.
    const auto [header_id, header_node] = trie.Extend(0, longer.substr(0, entry.header_size));
    entry.header_id = header_id;
    entry.body_id = entry.body_size == 0 ? -1 : trie.Extend(header_node, longer.substr(entry.header_size)).first;
    entries_.push_back(entry);
  }
  // A header name matters only in a line whose mode is the header, and such
  // lines are scanned on their own (see file_rewriter.h): the scan ahead
  // leaves out the header names that are nothing else (no mode keyword).
  for (const Entry& entry : entries_) {
    if (entry.header_id < 0) continue;
    if (std::find(std::begin(mode_ids_), std::end(mode_ids_), entry.header_id) == std::end(mode_ids_))
      trie.LeaveOutOfScanAhead(entry.header_id);
  }
  return trie;
}

template <class IdOf>
void RewriteRules::IndexEntries(IdOf id_of, std::vector<int>* start, std::vector<int>* list) const {
  const std::size_t ids = static_cast<std::size_t>(automaton_.pattern_count());
  start->assign(ids + 1, 0);
  for (const Entry& entry : entries_)
    for (int k = 0; k < 2; ++k)
      if (const int id = id_of(entry, k); id >= 0) ++(*start)[static_cast<std::size_t>(id) + 1];
  for (std::size_t id = 0; id < ids; ++id) (*start)[id + 1] += (*start)[id];
  list->resize(static_cast<std::size_t>((*start)[ids]));
  std::vector<int> next(start->begin(), start->end() - 1);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    for (int k = 0; k < 2; ++k)
      if (const int id = id_of(entries_[i], k); id >= 0)
        (*list)[static_cast<std::size_t>(next[static_cast<std::size_t>(id)]++)] = static_cast<int>(i);
}

void RewriteRules::WorkOutRescanChecks() {
  // The names of every entry, both modes; with the mode keywords they are
  // the patterns that the trie of the automaton holds.
  std::vector<std::string_view> names;
  names.reserve(2 * entries_.size());
  for (const Entry& entry : entries_)
    for (const bool header : {false, true}) names.push_back(LoweredName(entry, header));
  std::string_view words[kModeWordCount];
  for (std::size_t i = 0; i < kModeWordCount; ++i) words[i] = kModeWords[i].text;
  const std::vector<RescanCheck> checks = WorkOutRescan(LowerAscii(prefix_), words, names, automaton_.trie());
  for (std::size_t i = 0; i < entries_.size(); ++i)
    for (const bool header : {false, true})
      entries_[i].rescan[ModeIndex(header)] = checks[kModes * i + ModeIndex(header)];
}

}  // namespace vandrel
