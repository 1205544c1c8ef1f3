// The rewriting of one line at a time, with the header mode carried from
// line to line: one thread's, over the shared RewriteRules.
//
// It gives the bytes of the rules in modify_file.h at a cost that does not
// grow with the rename list for lines that mention none of its names, and
// is linear in the line for the others:
// - while the line does not change, the mode update of every entry gives
//   what the first one gave, so only the entries whose search name occurs
//   are visited;
// - a replacement only inserts the prefix before a name. When, for the
//   entries that act on a line, no insertion can make or break an
//   occurrence of anything and no name overlaps itself (the rules' rescan
//   checks), the line is built straight from the places of its hits
//   (RewriteFromHits). Otherwise each entry's occurrence loop walks the line
//   once, keeping the occurrences it has counted and looking again only at
//   the few bytes where the last insertion can have made or broken one
//   (PrefixOccurrences); the line is scanned again only when an inserted
//   prefix could make or break a mode keyword or make a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/line_sink.h"
#include "rewrite/pattern_scanner.h"
#include "rewrite/rewrite_rules.h"
#include "rewrite/rewrite_watcher.h"

namespace vandrel {

class LineRewriter {
 public:
  explicit LineRewriter(const RewriteRules& rules);

  // Starts the file listed as `listed_name` (it decides the assembler
  // switch), in the header mode.
  void StartFile(std::string_view listed_name);
  // From now on every line that changes is told to `watcher` (none: null).
  void Watch(RewriteWatcher* watcher) { watcher_ = watcher; }
  bool asm_switch_file() const { return asm_switch_file_; }

  // The mode carried to the next line; UpdateMode() applies ModeAfter() for
  // a line that holds the keywords of `roles` and is otherwise left alone.
  bool header_mode() const { return header_mode_; }
  void UpdateMode(unsigned roles) { header_mode_ = ModeAfter(header_mode_, roles); }

  // The result of a line is `line` itself when nothing changes, else a view
  // of a buffer of the rewriter that stays valid until the next call.
  //
  // Rewrites the next line of the file, scanning it first.
  std::string_view Rewrite(std::string_view line);
  // The same for a line whose patterns are in found() already (from its
  // hits: found().Begin(), then found().Add()). For a line that starts in
  // the body the header names may be missing: the mode keywords and the
  // body names decide what happens to it, and a replacement that could make
  // or break a keyword has the line scanned again in full.
  std::string_view RewriteScanned(std::string_view line);
  FoundPatterns& found() { return found_; }

  // The hits of one line, all of them at hand, their offsets counted from
  // `line_offset` before the line's start, and what they are together (the
  // RewriteRules::HitRoles of each, or-ed).
  struct LineHits {
    const PatternAutomaton::Hit* first;
    std::size_t count;
    std::size_t line_offset;
    unsigned roles;
  };
  // The rewriting of a line from its hits alone, without a search, put into
  // `out`: possible when no replacement can make or break an occurrence of
  // anything except by moving it, and no name overlaps itself. False, and
  // nothing done, when that is not so. The hits must hold the keywords and
  // the names of the line's mode (those of the other mode may be missing).
  // `line` may begin with whole lines that end in CR LF and hold none of the
  // hits: they go out as they are, in one piece with the line.
  bool RewriteFromHits(std::string_view line, const LineHits& hits, LineSink& out);

 private:
  // The keywords of found(), as kModeOn, kModeOff and word bits.
  unsigned FoundRoles() const;
  // Whether found() holds some search name.
  bool FoundAnyName() const;
  // The entries from `first` on whose header or body name found() holds, in
  // list order, into candidates_.
  void CollectCandidates(std::size_t first);
  // The occurrence loop of one entry over `*text`; true when it replaced
  // something, and then `*text` views the result, in the buffer that the old
  // text was not in.
  bool PrefixOccurrences(std::string_view* text, std::string_view lowered_name, std::string_view replacement);

  // RewriteScanned() but for the watcher.
  std::string_view RewriteScannedUnwatched(std::string_view line);

  // The steps of RewriteFromHits() on insertions_, in the mode `header`.
  using Place = PrefixPlace;
  // The places of the names in the hits, in insertions_; false when an
  // insertion could make or break an occurrence of anything there.
  bool CollectInsertions(const LineHits& hits, bool header);
  std::size_t NameSize(const Place& place, bool header) const;
  // Keeps the insertions that the earlier ones leave whole, in list order;
  // whether no two of them share a byte.
  bool KeepUnsplitInsertions(bool header);
  // The line with the names at the insertions spelt as the entries spell
  // them, in a buffer.
  std::string_view SpellNames(std::string_view line, bool header);
  // Puts `source`, as long as `line`, with the prefix inserted before each
  // insertion (in place order) and, when the names lie `apart`, each name
  // spelt as its entry spells it; tells the watcher.
  void PutWithPrefixes(std::string_view line, std::string_view source, bool apart, bool header, LineSink& out);

  const RewriteRules& rules_;
  FoundPatterns found_;
  bool asm_switch_file_ = false;
  bool header_mode_ = true;
  RewriteWatcher* watcher_ = nullptr;

  // The current line lives in the caller's bytes or in one of two buffers,
  // which take turns as the source and the target of a rewrite.
  std::string buffers_[2];
  int current_buffer_ = -1;
  std::vector<int> candidates_;
  std::vector<std::size_t> occurrences_;
  std::vector<Place> insertions_;
};

}  // namespace vandrel
