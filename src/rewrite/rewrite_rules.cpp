#include "rewrite/rewrite_rules.h"

#include <algorithm>
#include <iterator>

#include "platform/failure.h"
#include "platform/machine.h"
#include "platform/ascii.h"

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

bool AgreeOnCommonLength(std::string_view a, std::string_view b) {
  const std::size_t size = std::min(a.size(), b.size());
  return a.substr(0, size) == b.substr(0, size);
}

// Whether some proper start of `name` is also its end, so that two
// occurrences can overlap: the border of the whole name, found in linear
// time as the failure function of a string search finds it.
bool OverlapsItself(std::string_view name) {
  if (name.size() < 2) return false;
  std::vector<std::size_t> border(name.size(), 0);
  for (std::size_t i = 1; i < name.size(); ++i) {
    std::size_t k = border[i - 1];
    while (k > 0 && name[i] != name[k]) k = border[k - 1];
    border[i] = name[i] == name[k] ? k + 1 : 0;
  }
  return border.back() > 0;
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
      prefix_lowered_(LowerAscii(prefix)),
      automaton_(CollectPatterns(rename_entries, limits), limits) {
  const PatternAutomaton& automaton = automaton_;
  const std::size_t ids = static_cast<std::size_t>(automaton.pattern_count());
  IndexEntries([](const Entry& entry, int k) { return k == 0 ? entry.header_id : entry.body_id; }, &entry_start_,
               &entry_list_);
  for (int header = 0; header < 2; ++header)
    IndexEntries([header](const Entry& entry, int k) { return k != 0 ? -1 : header ? entry.header_id : entry.body_id; },
                 &mode_entry_start_[header], &mode_entries_[header]);
  roles_.assign(ids, 0);
  for (const Entry& entry : entries_) {
    if (entry.header_id >= 0) roles_[static_cast<std::size_t>(entry.header_id)] |= kName | kHeaderName;
    if (entry.body_id >= 0) roles_[static_cast<std::size_t>(entry.body_id)] |= kName | kBodyName;
  }
  for (int i = 0; i < kModeWordCount; ++i)
    roles_[static_cast<std::size_t>(mode_ids_[i])] |=
        (i < kModeOnWordCount ? kModeOn : kModeOff) | (1u << (kFirstWordBit + static_cast<unsigned>(i)));
  // What each state where patterns end stands for, looked up once per hit.
  output_roles_.assign(automaton.output_count(), 0);
  for (std::size_t index = 0; index < output_roles_.size(); ++index)
    automaton.ForEachPatternOf(index, [&](int id) { output_roles_[index] |= roles_[static_cast<std::size_t>(id)]; });
  // The rescan checks of every entry, for both modes.
  FindPrefixFollowers();
  for (Entry& entry : entries_)
    for (int header = 0; header < 2; ++header) entry.rescan[header] = WorkOutRescan(LoweredName(entry, header != 0));
  IndexNameEnds();
}

void RewriteRules::IndexNameEnds() {
  const PatternAutomaton& automaton = automaton_;
  const std::size_t outputs = automaton.output_count();
  for (int header = 0; header < 2; ++header) {
    std::vector<std::uint32_t>& start = name_end_start_[header];
    std::vector<NameEnd>& ends = name_ends_[header];
    std::vector<std::uint8_t>& rescan = output_rescan_[header];
    start.assign(outputs + 1, 0);
    rescan.assign(outputs, 0);
    for (std::size_t index = 0; index < outputs; ++index) {
      start[index] = static_cast<std::uint32_t>(ends.size());
      automaton.ForEachPatternOf(index, [&](int id) {
        if ((roles_[static_cast<std::size_t>(id)] & kName) == 0) return;
        for (const int entry : EntriesSearching(id, header != 0)) {
          ends.push_back(NameEnd{static_cast<std::uint32_t>(automaton.pattern_length(id)), entry});
          const RescanCheck& check = entries_[static_cast<std::size_t>(entry)].rescan[header];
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
  for (int i = 0; i < kModeWordCount; ++i) mode_ids_[i] = trie.Add(kModeWords[i]);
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

void RewriteRules::FindPrefixFollowers() {
  const std::string_view prefix = prefix_lowered_;
  if (prefix.empty()) return;
  const char first = prefix[0];
  auto check = [&](std::string_view pattern) {
    // Both tests need the prefix's first byte somewhere after the pattern's
    // first byte; most patterns have none.
    if (pattern.size() < 2 || pattern.find(first, 1) == std::string_view::npos) return;
    // A pattern that begins before the prefix and ends inside it (ending
    // with all of it is a case of the next test).
    for (std::size_t t = 1; t < prefix.size() && t < pattern.size(); ++t)
      if (pattern.ends_with(prefix.substr(0, t))) prefix_start_ends_a_pattern_ = true;
    // A pattern that holds all of the prefix after something else.
    for (std::size_t i = pattern.find(prefix, 1); i != std::string_view::npos; i = pattern.find(prefix, i + 1))
      prefix_followers_.push_back(pattern.substr(i + prefix.size()));
  };
  for (std::string_view word : kModeWords) check(word);
  for (const Entry& entry : entries_) {
    check(LoweredName(entry, true));
    check(LoweredName(entry, false));
  }
}

// After the insertion the line reads X + prefix + name + Y, where X and Y are
// as before. An occurrence that the insertion makes must overlap the prefix;
// one that it breaks must span the place where the prefix went in. Whether
// the prefix can make a pattern next to the name is judged for any X and Y,
// from the prefix, the name and the patterns; a keyword can only be broken
// where the line holds it.
RewriteRules::RescanCheck RewriteRules::WorkOutRescan(std::string_view name) const {
  RescanCheck check;
  check.overlaps_itself = OverlapsItself(name);
  const std::string_view prefix = prefix_lowered_;
  if (prefix.empty()) return check;  // the lowered line stays as it was
  // A keyword that spans the insertion point: a part of it before, the rest
  // agreeing with what follows (the name, then Y).
  for (int i = 0; i < kModeWordCount; ++i)
    for (std::size_t a = 1; a < kModeWords[i].size(); ++a)
      if (AgreeOnCommonLength(kModeWords[i].substr(a), name)) check.breakable_words |= static_cast<std::uint8_t>(1u << i);
  check.makes_patterns = true;
  // A pattern that starts in X: it ends inside the prefix, or holds the
  // prefix and agrees with the name after it.
  if (prefix_start_ends_a_pattern_) return check;
  for (std::string_view rest : prefix_followers_)
    if (AgreeOnCommonLength(rest, name)) return check;
  // A pattern that starts inside the prefix: the trie walked along the rest
  // of the prefix and the name meets a pattern's end, or does not fall off.
  const PatternTrie& trie = automaton_.trie();
  for (std::size_t s = 0; s < prefix.size(); ++s) {
    int node = 0;
    for (std::string_view part : {prefix.substr(s), name}) {
      for (std::size_t i = 0; i < part.size() && node >= 0; ++i) {
        node = trie.Child(node, static_cast<unsigned char>(part[i]));
        if (node >= 0 && trie.PatternAt(node) >= 0) return check;
      }
    }
    if (node >= 0) return check;
  }
  check.makes_patterns = false;
  return check;
}

}  // namespace vandrel
