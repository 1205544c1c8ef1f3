// The compiled rules of a run's rewriting: what the prefix and the rename
// list decide, worked out once before the first file and never changed, so
// that every thread that rewrites reads the same RewriteRules. (The rules
// themselves are stated in modify_file.h.)
//
// They hold, per rename entry, the lowered search names of both modes and
// their replacements; one automaton over all search names and the mode
// keywords (mode_words.h); per pattern of the automaton the entries that
// search it and what it is (a name, a keyword switching to the header or to
// the body); and per entry and mode what inserting the prefix before its
// name can do to the rest of the line (RescanCheck, rescan_analysis.h),
// which decides whether a line can be built straight from the places of its
// hits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text_files/line_list.h"
#include "rewrite/mode_words.h"
#include "rewrite/pattern_scanner.h"
#include "rewrite/rescan_analysis.h"

namespace vandrel {

// The file whose assembler switch is turned off, compared with the whole
// listed name after LowerAscii, and the switch, found after LowerAscii.
constexpr std::string_view kAsmSwitchFile = "delphidef.inc";
constexpr std::string_view kAsmSwitch = "{$define asm_version}";
// The occurrence number is an 8-bit counter that stops at 255.
constexpr int kMaxOccurrence = 255;

// What a pattern of the automaton is to the rewriting, as bits; a name can
// be a keyword as well. Bit kFirstWordBit + i: mode keyword i of
// kModeWords.
constexpr unsigned kName = 1;
constexpr unsigned kModeOn = 2;
constexpr unsigned kModeOff = 4;
constexpr unsigned kFirstWordBit = 3;
constexpr unsigned WordRole(std::size_t word) { return 1u << (kFirstWordBit + word); }
// A name an entry searches in the header, or in the body: never the same
// pattern, as only body names hold a ".".
constexpr unsigned kHeaderName = 1u << (kFirstWordBit + kModeWordCount);
constexpr unsigned kBodyName = kHeaderName << 1;
static_assert(kFirstWordBit + kModeWordCount + 2 <= std::numeric_limits<unsigned>::digits,
              "the roles of a pattern must fit an unsigned");
// The mode keywords among `roles`.
constexpr ModeWordSet WordsOf(unsigned roles) {
  return static_cast<ModeWordSet>((roles >> kFirstWordBit) & kAllModeWords);
}
// The role of mode keyword `word`: its bit and where it sends the mode.
constexpr unsigned ModeWordRoles(std::size_t word) {
  return WordRole(word) | (kModeWords[word].sends_to == SendsTo::kHeader ? kModeOn : kModeOff);
}

// What the rules keep for each mode lies in arrays of kModes, the body's
// at kBodyMode and the header's at kHeaderMode.
constexpr std::size_t kBodyMode = 0;
constexpr std::size_t kHeaderMode = 1;
constexpr std::size_t kModes = 2;
constexpr std::size_t ModeIndex(bool header) { return header ? kHeaderMode : kBodyMode; }

// The mode update: the header mode after a line that holds the keywords of
// `roles`, from `header` before it. Every path of the rewriting goes
// through this one function.
constexpr bool ModeAfter(bool header, unsigned roles) {
  if (roles & kModeOn) header = true;
  if (roles & kModeOff) header = false;
  return header;
}

class RewriteRules {
 public:
  // The limits of the automaton for a run: a dense table while it is small,
  // and no more in all than about half the machine's memory.
  static AutomatonLimits RunLimits();

  RewriteRules(std::string_view prefix, const std::vector<std::string>& rename_entries,
               const AutomatonLimits& limits = RunLimits());
  RewriteRules(std::string_view prefix, const LineList& rename_list)
      : RewriteRules(prefix, rename_list.lines()) {}
  RewriteRules(const RewriteRules&) = delete;
  RewriteRules& operator=(const RewriteRules&) = delete;

  struct Entry {
    std::size_t lowered_at;      // in lowered_: the longer search name, lowered
    std::size_t replacement_at;  // in replacements_: prefix + the longer search name, as listed
    std::size_t header_size;     // the search name in the header
    std::size_t body_size;       // the search name in the body; 0 for none
    int header_id;               // automaton ids; -1 for an empty name
    int body_id;
    RescanCheck rescan[kModes];  // by ModeIndex()
  };

  const std::string& prefix() const { return prefix_; }
  bool no_entries() const { return entries_.empty(); }
  std::size_t entry_count() const { return entries_.size(); }
  const Entry& entry(std::size_t i) const { return entries_[i]; }
  int SearchId(const Entry& entry, bool header) const { return header ? entry.header_id : entry.body_id; }
  std::string_view LoweredName(const Entry& entry, bool header) const {
    return std::string_view(lowered_).substr(entry.lowered_at, header ? entry.header_size : entry.body_size);
  }
  // The prefix and the search name, the name in the letter case of the entry.
  std::string_view Replacement(const Entry& entry, bool header) const {
    return std::string_view(replacements_)
        .substr(entry.replacement_at, prefix_.size() + (header ? entry.header_size : entry.body_size));
  }

  const PatternAutomaton& automaton() const { return automaton_; }
  int mode_id(std::size_t word) const { return mode_ids_[word]; }
  // What pattern `id` is (kName, kModeOn, ... bits), and what the patterns
  // that end in an output state of the automaton are together.
  unsigned Roles(int id) const { return roles_[static_cast<std::size_t>(id)]; }
  unsigned HitRoles(const PatternAutomaton::Hit& hit) const { return output_roles_[hit.output()]; }
  unsigned OutputRoles(std::size_t index) const { return output_roles_[index]; }
  // The entries that search pattern `id` in some mode, and in the given one,
  // in list order.
  std::span<const int> EntriesOf(int id) const { return Slice(entry_start_, entry_list_, id); }
  std::span<const int> EntriesSearching(int id, bool header) const {
    return Slice(mode_entry_start_[ModeIndex(header)], mode_entries_[ModeIndex(header)], id);
  }

  // What a hit that ends in output state `index` asks of a line in
  // `header` mode: per entry whose search name of that mode ends there, the
  // name's length and the entry (the name starts that many bytes before the
  // hit's end, plus one), entries in list order per pattern.
  struct NameEnd {
    std::uint32_t length;
    int entry;
  };
  std::span<const NameEnd> NamesEndingAt(std::size_t index, bool header) const {
    const std::vector<std::uint32_t>& start = name_end_start_[ModeIndex(header)];
    return std::span<const NameEnd>(name_ends_[ModeIndex(header)]).subspan(start[index], start[index + 1] - start[index]);
  }
  // The rescan checks of those entries together: bit i when one of them can
  // break mode keyword i, and kAnyRescan when one can make a pattern or
  // overlaps itself.
  using RescanSet = UnsignedOfBits<kModeWordCount + 1>;
  static constexpr RescanSet kAnyRescan = static_cast<RescanSet>(std::uint64_t{1} << kModeWordCount);
  RescanSet OutputRescan(std::size_t index, bool header) const { return output_rescan_[ModeIndex(header)][index]; }

  // Whether inserting the prefix before the entry's search name in `header`
  // mode, anywhere in a line, can make or break a mode keyword or make any
  // search name: when not, the scan result of the line stays good enough
  // (it may still list names that are gone, which then find nothing).
  // `words` has bit i set when the line holds mode keyword i.
  bool NeedsRescan(const Entry& entry, bool header, ModeWordSet words) const {
    const RescanCheck& check = entry.rescan[ModeIndex(header)];
    return check.makes_patterns || (check.breakable_words & words) != 0;
  }

 private:
  static std::span<const int> Slice(const std::vector<int>& start, const std::vector<int>& list, int id) {
    const auto i = static_cast<std::size_t>(id);
    return std::span<const int>(list).subspan(static_cast<std::size_t>(start[i]),
                                              static_cast<std::size_t>(start[i + 1] - start[i]));
  }
  // The entries per pattern id: list[start[id] .. start[id + 1]), for the
  // ids that `id_of` gives each entry (-1 for none).
  template <class IdOf>
  void IndexEntries(IdOf id_of, std::vector<int>* start, std::vector<int>* list) const;
  void IndexNameEnds();
  // Fills the entries, their names and the mode keyword ids; the trie of
  // all their patterns, for the automaton.
  PatternTrie CollectPatterns(const std::vector<std::string>& rename_entries, const AutomatonLimits& limits);
  void WorkOutRescanChecks();

  std::string prefix_;
  std::vector<Entry> entries_;
  std::string lowered_;
  std::string replacements_;

  int mode_ids_[kModeWordCount];
  PatternAutomaton automaton_;
  std::vector<int> entry_start_;
  std::vector<int> entry_list_;
  std::vector<int> mode_entry_start_[kModes];  // by ModeIndex()
  std::vector<int> mode_entries_[kModes];
  std::vector<unsigned> roles_;         // per pattern id
  std::vector<unsigned> output_roles_;  // per output state of the automaton
  // By ModeIndex(), then by output state: NamesEndingAt() and
  // OutputRescan().
  std::vector<std::uint32_t> name_end_start_[kModes];
  std::vector<NameEnd> name_ends_[kModes];
  std::vector<RescanSet> output_rescan_[kModes];

};

}  // namespace vandrel
