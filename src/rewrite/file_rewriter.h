// The rewriting of a whole file's bytes, split into lines as LineList::load
// splits them, with the results handed to a LineSink in order.
//
// The automaton runs ahead over the bytes in pieces (ScanCursor), and the
// loop goes from hit to hit: the runs of lines without a hit are passed on
// as they are (their line ends made CR LF), as every step leaves them. A
// line whose hits make no change (no name of the line's mode) stays as
// well, and sets the mode; one with such a name goes to the LineRewriter
// with its hits. A piece that is scanned in the body leaves out the header
// names, which mean nothing there: most names in the body are header names
// inside longer words ("TGraphsItem"), and a hit costs the scan far more
// than a byte. Where the mode turns to the header inside such a piece, the
// lines up to the piece's end are scanned on their own; the next piece
// keeps the header names. So a line costs little more than its bytes unless
// it holds a keyword or a name of its mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "rewrite/line_rewriter.h"
#include "rewrite/line_sink.h"
#include "rewrite/pattern_scanner.h"
#include "rewrite/rewrite_rules.h"

namespace vandrel {

// The hits of a file's bytes, scanned ahead a piece at a time, and the next
// one to look at.
class ScanCursor {
 public:
  using Hit = PatternAutomaton::Hit;

  explicit ScanCursor(const PatternAutomaton& automaton) : automaton_(automaton) {}

  // Starts over on `bytes`, with nothing scanned yet.
  void Start(std::string_view bytes);

  // Whether the pieces scanned from now on keep the hits of the patterns
  // left out of ScanAhead (the header names).
  void KeepLeftOut(bool keep) { keep_left_out_ = keep; }
  // Whether the hits from `position` (not before the piece at hand) to the
  // end of the piece at hand, or of the next one, keep them.
  bool KeepsLeftOutFrom(std::size_t position) const {
    return position >= piece_at_ && (position < scanned_ ? piece_keeps_left_out_ : keep_left_out_);
  }

  // The next hit that is not before `position`, scanning further pieces as
  // needed; null at the end of the bytes.
  const Hit* NextHit(std::size_t position);
  // Scans the next piece; its hits become those at hand.
  void TakeNextPiece();

  // Where a hit of the piece at hand is, in the bytes.
  std::size_t At(const Hit& hit) const { return piece_at_ + hit.offset(); }
  std::size_t scanned() const { return scanned_; }
  std::size_t piece_at() const { return piece_at_; }
  // The hits of the piece at hand from the next one on that lie before
  // `end`; Pass(n) moves the next one on by n, past those dealt with.
  std::span<const Hit> HitsBefore(std::size_t end) const {
    std::size_t last = next_;
    while (last < count_ && At(hits_[last]) < end) ++last;
    return std::span<const Hit>(hits_.get() + next_, last - next_);
  }
  void Pass(std::size_t count) { next_ += count; }

 private:
  const PatternAutomaton& automaton_;
  std::string_view bytes_;
  std::size_t scanned_ = 0;   // bytes scanned so far
  std::size_t piece_at_ = 0;  // where the piece at hand starts
  std::uint32_t state_ = 0;
  bool keep_left_out_ = false;
  bool piece_keeps_left_out_ = false;
  std::unique_ptr<Hit[]> hits_;
  std::size_t room_ = 0;
  std::size_t count_ = 0;
  std::size_t next_ = 0;  // the next hit at hand to look at
};

class FileRewriter {
 public:
  explicit FileRewriter(const RewriteRules& rules);

  // Rewrites the bytes of the file listed as `listed_name` into `out`,
  // telling `watcher` (when there is one) of every line that changes.
  void Rewrite(std::string_view listed_name, std::string_view bytes, LineSink& out,
               RewriteWatcher* watcher = nullptr);

 private:
  // The loop from hit to hit over bytes_, and its steps. Everything before
  // position_ has gone out; the lines from there to examined_ stay as they
  // are.
  void RewriteFromCursor();
  // The line of the hit at `at`, in the mode `header`.
  void TakeLineOfHit(std::size_t at, bool header);
  // The line of the hit at `at`, up to `end`, with the hits `hits` (all of
  // them) of the roles `roles`: built from its hits, or else rewritten the
  // general way.
  void RewriteLineFromHits(std::size_t at, std::size_t end, std::span<const ScanCursor::Hit> hits, unsigned roles);
  // The line [start, end) scanned and rewritten on its own.
  void RewriteLineAlone(std::size_t start, std::size_t end);
  // The unchanged lines from position_ up to `end` handed on.
  void PutUnchangedUpTo(std::size_t end);
  std::size_t LineEndFrom(std::size_t at) const;
  // Past the line end at `end` (none at the end of the bytes).
  std::size_t AfterLine(std::size_t end) const;

  const RewriteRules& rules_;
  LineRewriter line_;
  ScanCursor cursor_;
  // The file at hand.
  std::string_view bytes_;
  LineSink* out_ = nullptr;
  bool all_crlf_ = false;
  std::size_t position_ = 0;
  std::size_t examined_ = 0;
};

}  // namespace vandrel
