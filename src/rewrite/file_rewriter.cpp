#include "rewrite/file_rewriter.h"

#include <algorithm>

#include "platform/line_list.h"
#include "platform/text_kernels.h"

namespace vandrel {

namespace {

// The bytes scanned ahead at a time: the hits of a piece take eight bytes
// per byte at most, and stay in the processor's cache.
constexpr std::size_t kAheadPiece = std::size_t{32} << 10;
// A piece that keeps the header names, scanned in the header mode, is
// smaller: the mode soon turns to the body in most files, and the rest of
// the piece then has the hits of the header names, which cost time and
// mean nothing there.
constexpr std::size_t kHeaderPiece = std::size_t{8} << 10;
// The longest run of unchanged lines that goes out together with the
// rewritten line after it, copied with it: about what the recorded lines
// copy rather than keep where they are.
constexpr std::size_t kRunWithLine = 4096;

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
  const std::size_t size = std::min(keep_left_out_ ? kHeaderPiece : kAheadPiece, bytes_.size() - scanned_);
  piece_at_ = scanned_;
  count_ = automaton_.ScanAhead(bytes_.substr(scanned_, size), &state_, hits_.get(), keep_left_out_);
  piece_keeps_left_out_ = keep_left_out_;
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
  if (rules_.no_entries() || rules_.automaton().SpansLineEnds() || line_.asm_switch_file()) {
    // Every line looked at (in delphidef.inc any line may hold the switch).
    LineSplitter lines(bytes);
    std::string_view line;
    while (lines.Next(&line)) out.Put(line_.Rewrite(line));
    return;
  }
  cursor_.Start(bytes);
  RewriteFromCursor(bytes, out);
}

void FileRewriter::RewriteFromCursor(std::string_view bytes, LineSink& out) {
  const std::size_t size = bytes.size();
  // Files written on Windows have CR LF throughout, and then no run of
  // unchanged lines needs a look of its own.
  const bool all_crlf = AllLinesEndInCrLf(bytes);
  auto after_line = [&](std::size_t end) {
    return end == size ? size : end + ((bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') ? 2 : 1);
  };
  std::size_t position = 0;  // where the lines not yet handed on start
  std::size_t examined = 0;  // the end of those known to stay as they are
  while (examined < size) {
    // The mode before the line at `examined` and every line up to the next
    // hit: a line without a hit leaves it as it is.
    const bool header = line_.header_mode();
    cursor_.KeepLeftOut(header);
    if (header && !cursor_.KeepsLeftOutFrom(examined)) {
      // In the header, where the hits at hand lack the header names: the
      // line is scanned on its own.
      PutUnchanged(bytes, position, examined, all_crlf, out);
      const std::size_t end = all_crlf ? FindCrLfLineEnd(bytes, examined) : FindLineEnd(bytes, examined);
      out.Put(line_.Rewrite(bytes.substr(examined, end - examined)));
      position = examined = after_line(end);
      continue;
    }
    const ScanCursor::Hit* hit = cursor_.NextHit(examined);
    if (hit == nullptr) break;
    const std::size_t at = cursor_.At(*hit);
    // A hit is at a byte of a pattern, never at a line end.
    const std::size_t end = all_crlf ? FindCrLfLineEnd(bytes, at) : FindLineEnd(bytes, at);
    // The line's hits start with this one, and are all at hand unless the
    // line goes on past this piece; they hold the header names if the piece
    // does and the line starts in it.
    const bool hits_at_hand = end <= cursor_.scanned();
    const bool line_in_piece = examined >= cursor_.piece_at() || LineStart(bytes, at, examined) >= cursor_.piece_at();
    const bool header_names = cursor_.KeepsLeftOutFrom(at) && line_in_piece;
    unsigned roles = 0;
    std::size_t last = cursor_.next;
    const ScanCursor::Hit* hits = cursor_.hits();
    bool header_after = header;
    if (hits_at_hand) {
      while (last < cursor_.count() && cursor_.At(hits[last]) < end) roles |= rules_.HitRoles(hits[last++]);
      header_after = ModeAfter(header, roles);
      if ((!header_after || header_names) && (roles & (header_after ? kHeaderName : kBodyName)) == 0) {
        // No name of the line's mode: the line stays, and sets the mode.
        cursor_.next = last;
        line_.UpdateMode(roles);
        examined = after_line(end);
        continue;
      }
    }
    if (!hits_at_hand || !line_in_piece || (header_after && !header_names)) {
      // Hits not at hand, or a line in the header without its header names:
      // scanned on its own.
      const std::size_t start = LineStart(bytes, at, examined);
      PutUnchanged(bytes, position, start, all_crlf, out);
      out.Put(line_.Rewrite(bytes.substr(start, end - start)));
      position = examined = after_line(end);
      continue;
    }
    // With CR LF line ends throughout, a short run of unchanged lines before
    // the line goes out with it, in one piece, and the line's start is not
    // needed.
    const bool with_run = all_crlf && position >= cursor_.piece_at() && at - position <= kRunWithLine;
    const std::size_t start = with_run ? position : LineStart(bytes, at, examined);
    if (!with_run) {
      PutUnchanged(bytes, position, start, all_crlf, out);
      position = start;
    }
    const LineRewriter::LineHits line_hits{hits + cursor_.next, last - cursor_.next, position - cursor_.piece_at(), roles};
    cursor_.next = last;
    if (!line_.RewriteFromHits(bytes.substr(position, end - position), line_hits, out)) {
      // The general way, on the line alone.
      const std::size_t line_start = with_run ? LineStart(bytes, at, examined) : start;
      PutUnchanged(bytes, position, line_start, all_crlf, out);
      const std::string_view text = bytes.substr(line_start, end - line_start);
      line_.found().Begin();
      line_.found().Add(line_hits.first, line_hits.count);
      out.Put(line_.RewriteScanned(text));
    }
    position = examined = after_line(end);
  }
  PutUnchanged(bytes, position, size, all_crlf, out);
}

}  // namespace vandrel
