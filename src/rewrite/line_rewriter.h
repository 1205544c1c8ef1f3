// The line-by-line rewriting of one source file: the assembler switch of
// "delphidef.inc" and the unit prefixes for the names of the rename list.
//
// The rules are those of a plain loop: for every line, for every rename entry
// in list order, update the header mode from the line as it stands, derive
// the entry's search name, and prefix its 1st, 2nd, ... 255th occurrence,
// searching the line again after each replacement. LineRewriter gives the
// same bytes at a cost that does not grow with the rename list for lines that
// mention none of its names, and is linear in the line for the others:
// - one multi-pattern scan finds where names and mode keywords occur; over
//   a whole file it runs ahead in pieces, several parts at once;
// - a line without names keeps its bytes, and of a run of such lines only
//   the last with a keyword matters for the mode;
// - while the line does not change, the mode update of every entry gives
//   what the first one gave, so only the entries whose search name occurs
//   are visited;
// - a replacement only inserts the prefix before a name. When, for the
//   entries that act on a line, no insertion can make or break an
//   occurrence of anything and no name overlaps itself, the line is built
//   straight from the places of its hits. Otherwise each entry's occurrence
//   loop walks the line once, keeping the occurrences it has counted and
//   looking again only at the few bytes where the last insertion can have
//   made or broken one, and the line is scanned again only when an inserted
//   prefix could make or break a mode keyword or make a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_list.h"
#include "rewrite/pattern_scanner.h"

namespace vandrel {

class LineRewriter {
 public:
  // `file_name` is the listed name of the file (it decides the assembler
  // switch); `prefix` goes before every name that is found.
  LineRewriter(std::string_view prefix, std::string_view file_name, const std::vector<std::string>& rename_list);

  // Starts over on the file listed as `file_name`, as a new rewriter for it
  // would: the header mode and the scan ahead begin afresh. What carries
  // over is only what the prefix and the rename list decide (the entries,
  // the automaton, the checks worked out for them) and the room of the
  // buffers, so that a run builds them once for all its files.
  void StartFile(std::string_view file_name);

  // Rewrites the next line of the file; lines must come in file order, as
  // the header mode carries from one to the next. The result is `line`
  // itself when nothing changes, else a view of a buffer of the rewriter that
  // stays valid until the next call.
  std::string_view Rewrite(std::string_view line);

  // Rewrites every line of a whole file's bytes, split as LineList::load
  // splits them, and hands the results to `out` in order. Scans the bytes
  // ahead in large pieces, and passes the runs of lines that hold no name
  // on as they are (with their line ends made CR LF), so that a line costs
  // little more than its bytes unless it mentions a name.
  void RewriteAll(std::string_view bytes, LineSink& out);

  bool header_mode() const { return header_mode_; }

 private:
  // What inserting the prefix before a search name can do to the scan
  // result of the line; see NeedsRescan().
  struct RescanCheck {
    bool known = false;
    bool makes_patterns = false;         // it can make some pattern
    bool overlaps_itself = false;        // two occurrences of the name can overlap
    std::uint8_t breakable_words = 0;    // bit i: it can break mode keyword i
  };

  struct Entry {
    std::size_t lowered_at;      // in lowered_: the longer search name, lowered
    std::size_t replacement_at;  // in replacements_: prefix + the longer search name, as listed
    std::size_t header_size;     // the search name in the header
    std::size_t body_size;       // the search name in the body; 0 for none
    int header_id;               // scanner ids; -1 for an empty name
    int body_id;
    RescanCheck rescan[2];       // per mode: body, header
  };

  std::string_view LoweredName(const Entry& entry, bool header) const {
    return std::string_view(lowered_).substr(entry.lowered_at, header ? entry.header_size : entry.body_size);
  }
  std::string_view Replacement(const Entry& entry, bool header) const {
    return std::string_view(replacements_)
        .substr(entry.replacement_at, prefix_lowered_.size() + (header ? entry.header_size : entry.body_size));
  }

  // The hits of one line, when all of them are at hand.
  struct LineHits {
    const PatternScanner::Hit* first;
    std::size_t count;
    std::size_t line_offset;  // where the line starts, counted as the hits' offsets are
  };

  // The rewriting of one line whose scan result is in scanner_.
  std::string_view RewriteScanned(std::string_view line);
  // The rewriting of one line from its hits alone, without a scan result or
  // a search: possible when no replacement can make or break an occurrence
  // of anything except by moving it, and no name overlaps itself. False, and
  // nothing done, when that is not so.
  bool RewriteFromHits(std::string_view line, const LineHits& hits, std::string_view* result);
  // Applies the mode update to the line of the scan result.
  void UpdateMode();
  // Whether the scan result holds some search name.
  bool FoundAnyName() const;
  // The entries from `first` on whose header or body name the scan result
  // holds, in list order, into candidates_.
  void CollectCandidates(std::size_t first);
  // Whether inserting the prefix before the entry's search name in `header`
  // mode, anywhere in the line, can make or break a mode keyword or make any
  // search name: when not, the scan result stays good enough (it may still
  // list names that are gone, which then find nothing).
  // `words` has bit i set when the line holds mode keyword i.
  bool NeedsRescan(Entry& entry, bool header, unsigned words);
  unsigned FoundWords() const;  // those bits for the scan result
  void PrepareRescanCheck(std::string_view name, RescanCheck* check);
  void PreparePrefixChecks();
  // The occurrence loop of one entry over `*text`; true when it replaced
  // something, and then `*text` views the result, in the buffer that the old
  // text was not in.
  bool PrefixOccurrences(std::string_view* text, std::string_view lowered_name, std::string_view replacement);

  // Scanning ahead over a file's bytes for RewriteAll(): ResetAhead() has
  // nothing scanned yet, StartAhead() also makes room for a piece's hits.
  void ResetAhead(std::string_view bytes);
  void StartAhead(std::string_view bytes);
  // The rewriting of the next line, with its hits from the scan ahead.
  std::string_view RewriteAhead(std::string_view line);
  // Scans the next piece; its hits become those at hand.
  void TakeNextPiece();
  // The next hit that is not before `position`, scanning further pieces as
  // needed; null at the end of the bytes.
  const PatternScanner::Hit* NextHit(std::size_t position);
  std::size_t HitAt(const PatternScanner::Hit& hit) const { return ahead_piece_at_ + hit.offset(); }
  // What the patterns of a hit are: kName, kModeOn, kModeOff bits.
  unsigned HitRoles(const PatternScanner::Hit& hit) const;
  // The mode update for a line that holds the keywords of `roles`.
  void UpdateModeFor(unsigned roles);
  // Puts the hits of the line bytes [start, end), the pending hit being one
  // of them, into the scan result, and their places into `*hits` when they
  // are all in the piece at hand; or finds that some went with an earlier
  // piece, and skips the rest.
  enum class HitsOfLine { kAtHand, kInResult, kGone };
  HitsOfLine CollectLineHits(std::size_t start, std::size_t end, LineHits* hits);

  std::string prefix_lowered_;
  bool asm_switch_file_;
  bool header_mode_ = true;
  std::vector<Entry> entries_;
  std::string lowered_;
  std::string replacements_;

  PatternScanner scanner_;
  int mode_ids_[7];  // scanner ids of the mode keywords
  // Per scanner id, the entries that search it: entry_list_[entry_start_[id]
  // .. entry_start_[id + 1]).
  std::vector<int> entry_start_;
  std::vector<int> entry_list_;
  std::vector<unsigned> roles_;  // per scanner id: what it is (see the .cpp)
  std::vector<int> mode_entry_start_[2];  // per mode (body, header); see the constructor
  std::vector<int> mode_entries_[2];
  std::vector<unsigned> output_roles_;  // per output state of the scanner: the roles of its patterns

  bool prefix_checks_ready_ = false;
  bool prefix_start_ends_a_pattern_ = false;        // some pattern ends in a start of the prefix
  std::vector<std::string_view> prefix_followers_;  // what follows the prefix inside a pattern

  // The current line lives in the caller's bytes or in one of two buffers,
  // which take turns as the source and the target of a rewrite.
  std::string buffers_[2];
  int current_buffer_ = -1;
  std::vector<int> candidates_;
  std::vector<std::size_t> occurrences_;
  struct Place {
    std::size_t at;
    int who;  // a scanner id, or an entry
  };
  std::vector<Place> name_places_;
  std::vector<Place> insertions_;

  std::string_view ahead_bytes_;
  std::size_t ahead_scanned_ = 0;     // bytes scanned so far
  std::size_t ahead_piece_at_ = 0;    // where the piece of the pending hits starts
  std::uint32_t ahead_state_ = 0;
  std::unique_ptr<PatternScanner::Hit[]> ahead_buffer_;
  std::size_t ahead_room_ = 0;
  const PatternScanner::Hit* ahead_hits_ = nullptr;  // those of the piece at hand
  std::size_t ahead_hit_count_ = 0;
  std::size_t ahead_hit_next_ = 0;
};

}  // namespace vandrel
