// The rewriting of a whole file's bytes, split into lines as LineList::load
// splits them, with the results handed to a LineSink in order.
//
// The automaton runs ahead over the bytes in pieces (ScanCursor), and the
// loop goes from hit to hit: the runs of lines that hold no name are passed
// on as they are (their line ends made CR LF), and of such lines only the
// last one with a keyword matters for the mode, at the next line with a
// name; a line that names units only of the other mode counts as one of
// them. So a line costs little more than its bytes unless it mentions a
// name, and such a line goes to the LineRewriter with its hits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

  // The next hit that is not before `position`, scanning further pieces as
  // needed; null at the end of the bytes.
  const Hit* NextHit(std::size_t position);
  // Scans the next piece; its hits become those at hand.
  void TakeNextPiece();

  // Where a hit of the piece at hand is, in the bytes.
  std::size_t At(const Hit& hit) const { return piece_at_ + hit.offset(); }
  std::string_view bytes() const { return bytes_; }
  std::size_t scanned() const { return scanned_; }
  std::size_t piece_at() const { return piece_at_; }
  // The hits of the piece at hand, their number, and the next to look at.
  const Hit* hits() const { return hits_.get(); }
  std::size_t count() const { return count_; }
  std::size_t next = 0;

 private:
  const PatternAutomaton& automaton_;
  std::string_view bytes_;
  std::size_t scanned_ = 0;   // bytes scanned so far
  std::size_t piece_at_ = 0;  // where the piece at hand starts
  std::uint32_t state_ = 0;
  std::unique_ptr<Hit[]> hits_;
  std::size_t room_ = 0;
  std::size_t count_ = 0;
};

class FileRewriter {
 public:
  explicit FileRewriter(const RewriteRules& rules);

  // Rewrites the bytes of the file listed as `listed_name` into `out`.
  void Rewrite(std::string_view listed_name, std::string_view bytes, LineSink& out);

 private:
  void RewriteFromCursor(std::string_view bytes, LineSink& out);
  // The rewriting of the next line, with its hits from the cursor.
  std::string_view RewriteAhead(std::string_view line);
  // Puts the hits of the line bytes [start, end), the next hit being one of
  // them, into the line rewriter's result, and their places into `*hits`
  // when they are all in the piece at hand; or finds that some went with an
  // earlier piece, and skips the rest.
  enum class HitsOfLine { kAtHand, kInResult, kGone };
  HitsOfLine CollectLineHits(std::size_t start, std::size_t end, LineRewriter::LineHits* hits);

  const RewriteRules& rules_;
  LineRewriter line_;
  ScanCursor cursor_;
};

}  // namespace vandrel
