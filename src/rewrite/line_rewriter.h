// The line-by-line rewriting of one source file: the assembler switch of
// "delphidef.inc" and the unit prefixes for the names of the rename list.
//
// The rules are those of a plain loop: for every line, for every rename entry
// in list order, update the header mode from the line as it stands, derive
// the entry's search name, and prefix its 1st, 2nd, ... 255th occurrence,
// searching the line again after each replacement. LineRewriter gives the
// same bytes at a cost that does not grow with the rename list for lines that
// mention none of its names, and is linear in the line for the others:
// - one scan of the line finds which names and mode keywords occur in it;
//   a line without names leaves the scan with the mode update alone;
// - between two replacing entries the line does not change, so the mode
//   update of every entry in between gives what the first one gave, and only
//   the entries whose search name occurs are visited;
// - an entry's occurrence loop walks the line once, keeping the occurrences
//   it has counted, and looks again only at the few bytes where the last
//   insertion can have made or broken one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/pattern_scanner.h"

namespace vandrel {

class LineRewriter {
 public:
  // `file_name` is the listed name of the file (it decides the assembler
  // switch); `prefix` goes before every name that is found.
  LineRewriter(std::string_view prefix, std::string_view file_name, const std::vector<std::string>& rename_list);

  // Rewrites the next line of the file; lines must come in file order, as
  // the header mode carries from one to the next. The result is `line`
  // itself when nothing changes, else a view of a buffer of the rewriter that
  // stays valid until the next call.
  std::string_view Rewrite(std::string_view line);

  bool header_mode() const { return header_mode_; }

 private:
  struct Entry {
    std::string header_lowered;      // search name in the header, lowered
    std::string body_lowered;        // search name in the body, lowered
    std::string header_replacement;  // prefix + header name, as listed
    std::string body_replacement;    // prefix + body name, as listed
    int header_id = -1;              // scanner ids; -1 for an empty name
    int body_id = -1;
  };

  // Applies the mode update to the line of the last scan.
  void UpdateMode();
  // Whether the last scan found some search name.
  bool FoundAnyName() const;
  // The entries from `first` on whose header or body name the last scan
  // found, in list order, into candidates_.
  void CollectCandidates(std::size_t first);
  // The occurrence loop of one entry over `text`; the result goes to the
  // buffer that `text` is not in.
  std::string_view PrefixOccurrences(std::string_view text, std::string_view lowered_name,
                                     std::string_view replacement);

  std::size_t prefix_size_;
  bool asm_switch_file_;
  bool header_mode_ = true;
  std::vector<Entry> entries_;

  PatternScanner scanner_;
  std::vector<int> mode_on_ids_;
  std::vector<int> mode_off_ids_;
  std::vector<std::vector<int>> entries_by_id_;  // per scanner id, the entries that search it

  // The current line lives in `line` or in one of two buffers, which take
  // turns as the source and the target of a rewrite.
  std::string buffers_[2];
  int current_buffer_ = -1;
  std::vector<int> candidates_;
  std::vector<std::size_t> occurrences_;
};

}  // namespace vandrel
