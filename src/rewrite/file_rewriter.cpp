#include "rewrite/file_rewriter.h"

#include <algorithm>

#include "platform/line_list.h"
#include "platform/text_kernels.h"

namespace vandrel {

namespace {

// The bytes scanned ahead at a time: the hits of a piece take eight bytes
// per byte at most, and stay in the processor's cache.
constexpr std::size_t kAheadPiece = std::size_t{32} << 10;

// Lines [from, to) of `bytes` that the rewriting leaves alone: whole lines
// with their line ends, the last one of the file perhaps without. They go
// out as they are where the line ends are CR LF already; `all_crlf` says
// that this holds for all of `bytes`, and so for every run of its lines.
void PutUnchanged(std::string_view bytes, std::size_t from, std::size_t to, bool all_crlf, LineSink& out) {
  const std::string_view lines = bytes.substr(from, to - from);
  if (all_crlf || AllLinesEndInCrLf(lines)) {
    out.PutLines(lines);
    return;
  }
  std::size_t run = 0;  // start of the lines that can go out as they are
  std::size_t line = 0;
  while (line < lines.size()) {
    const std::size_t end = FindLineEnd(lines, line);
    if (end < lines.size() && lines[end] == '\r' && end + 1 < lines.size() && lines[end + 1] == '\n') {
      line = end + 2;
      continue;
    }
    out.PutLines(lines.substr(run, line - run));
    out.Put(lines.substr(line, end - line));
    line = end < lines.size() ? end + 1 : end;
    run = line;
  }
  out.PutLines(lines.substr(run, line - run));
}

}  // namespace

void ScanCursor::Start(std::string_view bytes) {
  bytes_ = bytes;
  scanned_ = 0;
  piece_at_ = 0;
  state_ = 0;
  count_ = 0;
  next = 0;
  // Room for the hits of one piece; kept for the files that follow.
  const std::size_t room = std::max<std::size_t>(1, std::min(kAheadPiece, bytes.size()));
  if (room > room_) {
    hits_ = std::make_unique_for_overwrite<Hit[]>(room);
    room_ = room;
  }
}

void ScanCursor::TakeNextPiece() {
  const std::size_t size = std::min(kAheadPiece, bytes_.size() - scanned_);
  piece_at_ = scanned_;
  count_ = automaton_.ScanAhead(bytes_.substr(scanned_, size), &state_, hits_.get());
  next = 0;
  scanned_ += size;
}


const ScanCursor::Hit* ScanCursor::NextHit(std::size_t position) {
  for (;;) {
    while (next < count_) {
      const Hit& hit = hits_[next];
      if (At(hit) >= position) return &hit;
      ++next;
    }
    if (scanned_ >= bytes_.size()) return nullptr;
    TakeNextPiece();
  }
}

FileRewriter::FileRewriter(const RewriteRules& rules)
    : rules_(rules), line_(rules), cursor_(rules.automaton()) {}

void FileRewriter::Rewrite(std::string_view listed_name, std::string_view bytes, LineSink& out) {
  line_.StartFile(listed_name);
  if (rules_.no_entries() && !line_.asm_switch_file()) {
    PutUnchanged(bytes, 0, bytes.size(), false, out);
    return;
  }
  LineSplitter lines(bytes);
  std::string_view line;
  if (rules_.no_entries() || rules_.automaton().SpansLineEnds()) {
    while (lines.Next(&line)) out.Put(line_.Rewrite(line));
    return;
  }
  cursor_.Start(bytes);
  if (line_.asm_switch_file()) {
    // Any line may hold the switch: each one is looked at.
    while (lines.Next(&line)) out.Put(RewriteAhead(line));
    return;
  }
  RewriteFromCursor(bytes, out);
}

void FileRewriter::RewriteFromCursor(std::string_view bytes, LineSink& out) {
  // From hit to hit. A line without a name is left as it is. A line with
  // mode keywords sets the mode whatever it was before, so of the lines
  // between two lines with names only the last with keywords counts, and
  // only at the next line with a name. (When that last one is the line with
  // the name itself, its scan gives the same update again.)
  const std::size_t size = bytes.size();
  // Files written on Windows have CR LF throughout, and then no run of
  // unchanged lines needs a look of its own.
  const bool all_crlf = AllLinesEndInCrLf(bytes);
  std::size_t position = 0;   // where the lines not yet handed on start
  std::size_t words_end = 0;  // end of the last line with keywords
  unsigned words = 0;         // its keywords
  for (;;) {
    const ScanCursor::Hit* hit = cursor_.NextHit(position);
    if (hit == nullptr) break;
    const std::size_t at = cursor_.At(*hit);
    const unsigned roles = rules_.HitRoles(*hit);
    if ((roles & kName) == 0) {
      if (at >= words_end) {
        words = 0;
        words_end = FindLineEnd(bytes, at);
      }
      words |= roles;
      ++cursor_.next;
      continue;
    }
    // The line of the last keywords, if this is it, has its end found.
    const std::size_t end = at < words_end ? words_end : FindLineEnd(bytes, at);
    if (end <= cursor_.scanned()) {
      // A line that holds names only of the other mode (the unit's own name
      // in a body line, say) stays as it is, and sets the mode as a line
      // with keywords alone would: it does not end the run of unchanged
      // lines. Its keywords before this hit, if any, are in `words`.
      unsigned line_roles = words_end == end ? words : 0;
      std::size_t next = cursor_.next;
      const ScanCursor::Hit* at_hand = cursor_.hits();
      while (next < cursor_.count() && cursor_.At(at_hand[next]) < end) line_roles |= rules_.HitRoles(at_hand[next++]);
      const bool header = ModeAfter(ModeAfter(line_.header_mode(), words), line_roles);
      if ((line_roles & (header ? kHeaderName : kBodyName)) == 0) {
        line_.UpdateMode(words);
        line_.UpdateMode(line_roles);
        words = 0;
        words_end = end;
        cursor_.next = next;
        continue;
      }
    }
    const std::size_t start = LineStart(bytes, at, position);
    line_.UpdateMode(words);
    words = 0;
    words_end = 0;
    PutUnchanged(bytes, position, start, all_crlf, out);
    const std::string_view text = bytes.substr(start, end - start);
    LineRewriter::LineHits hits;
    std::string_view result;
    switch (CollectLineHits(start, end, &hits)) {
      case HitsOfLine::kAtHand:
        if (line_.RewriteFromHits(text, hits, &result)) {
          out.Put(result);
          break;
        }
        line_.found().Begin();
        line_.found().Add(hits.first, hits.count);
        out.Put(line_.RewriteScanned(text));
        break;
      case HitsOfLine::kInResult:
        out.Put(line_.RewriteScanned(text));
        break;
      case HitsOfLine::kGone:
        out.Put(line_.Rewrite(text));
        break;
    }
    position = end == size ? size : end + ((bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') ? 2 : 1);
  }
  PutUnchanged(bytes, position, size, all_crlf, out);
}

FileRewriter::HitsOfLine FileRewriter::CollectLineHits(std::size_t start, std::size_t end,
                                                      LineRewriter::LineHits* hits) {
  ScanCursor& c = cursor_;
  FoundPatterns& found = line_.found();
  // Back to the line's first hit: its keywords came before the name.
  std::size_t first = c.next;
  while (first > 0 && c.At(c.hits()[first - 1]) >= start) --first;
  if (start < c.piece_at()) {
    // Hits of the line went with an earlier piece.
    while (c.next < c.count() && c.At(c.hits()[c.next]) < end) ++c.next;
    return HitsOfLine::kGone;
  }
  std::size_t last = first;
  while (last < c.count() && c.At(c.hits()[last]) < end) ++last;
  c.next = last;
  if (end <= c.scanned()) {
    *hits = LineRewriter::LineHits{c.hits() + first, last - first, start - c.piece_at()};
    return HitsOfLine::kAtHand;
  }
  found.Begin();
  found.Add(c.hits() + first, last - first);
  for (;;) {
    // A line longer than what is scanned: its result is built up piece by
    // piece, and the places of its hits are not kept.
    c.TakeNextPiece();
    if (c.scanned() < end) {
      // The line goes on past this piece: all its hits are the line's.
      found.Add(c.hits(), c.count());
      c.next = c.count();
      continue;
    }
    last = 0;
    while (last < c.count() && c.At(c.hits()[last]) < end) ++last;
    found.Add(c.hits(), last);
    c.next = last;
    return HitsOfLine::kInResult;
  }
}

std::string_view FileRewriter::RewriteAhead(std::string_view line) {
  ScanCursor& c = cursor_;
  FoundPatterns& found = line_.found();
  const std::size_t end = static_cast<std::size_t>(line.data() - c.bytes().data()) + line.size();
  found.Begin();
  for (;;) {
    // All the hits left in the piece when the line goes on past it.
    std::size_t last = c.count();
    if (end <= c.scanned()) {
      last = c.next;
      while (last < c.count() && c.At(c.hits()[last]) < end) ++last;
    }
    found.Add(c.hits() + c.next, last - c.next);
    c.next = last;
    if (end <= c.scanned()) break;
    c.TakeNextPiece();
  }
  return line_.RewriteScanned(line);
}

}  // namespace vandrel
