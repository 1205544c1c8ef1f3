#include "rewrite/file_rewriter.h"

#include <algorithm>

#include "text_files/line_list.h"
#include "base/text_kernels.h"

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
  next_ = 0;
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
  next_ = 0;
  scanned_ += size;
}


const ScanCursor::Hit* ScanCursor::NextHit(std::size_t position) {
  for (;;) {
    while (next_ < count_) {
      const Hit& hit = hits_[next_];
      if (At(hit) >= position) return &hit;
      ++next_;
    }
    if (scanned_ >= bytes_.size()) return nullptr;
    TakeNextPiece();
  }
}

FileRewriter::FileRewriter(const RewriteRules& rules)
    : rules_(rules), line_(rules), cursor_(rules.automaton()) {}

void FileRewriter::Rewrite(std::string_view listed_name, std::string_view bytes, LineSink& out,
                           RewriteWatcher* watcher) {
  line_.StartFile(listed_name);
  line_.Watch(watcher);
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
  bytes_ = bytes;
  out_ = &out;
  // Files written on Windows have CR LF throughout, and then no run of
  // unchanged lines needs a look of its own.
  all_crlf_ = AllLinesEndInCrLf(bytes);
  position_ = 0;
  examined_ = 0;
  RewriteFromCursor();
  bytes_ = {};
  out_ = nullptr;
}

void FileRewriter::RewriteFromCursor() {
  while (examined_ < bytes_.size()) {
    // The mode before the line at examined_ and every line up to the next
    // hit: a line without a hit leaves it as it is.
    const bool header = line_.header_mode();
    cursor_.KeepLeftOut(header);
    if (header && !cursor_.KeepsLeftOutFrom(examined_)) {
      // In the header, where the hits at hand lack the header names: the
      // line is scanned on its own.
      RewriteLineAlone(examined_, LineEndFrom(examined_));
      continue;
    }
    const ScanCursor::Hit* hit = cursor_.NextHit(examined_);
    if (hit == nullptr) break;
    TakeLineOfHit(cursor_.At(*hit), header);
  }
  PutUnchangedUpTo(bytes_.size());
}

void FileRewriter::TakeLineOfHit(std::size_t at, bool header) {
  // A hit is at a byte of a pattern, never at a line end.
  const std::size_t end = LineEndFrom(at);
  // The line's hits start with this one, and are all at hand unless the
  // line goes on past this piece; they hold the header names if the piece
  // does and the line starts in it.
  const bool hits_at_hand = end <= cursor_.scanned();
  const bool line_in_piece =
      examined_ >= cursor_.piece_at() || LineStart(bytes_, at, examined_) >= cursor_.piece_at();
  const bool header_names = cursor_.KeepsLeftOutFrom(at) && line_in_piece;
  if (hits_at_hand) {
    const std::span<const ScanCursor::Hit> hits = cursor_.HitsBefore(end);
    unsigned roles = 0;
    for (const ScanCursor::Hit& line_hit : hits) roles |= rules_.HitRoles(line_hit);
    const bool header_after = ModeAfter(header, roles);
    if ((!header_after || header_names) && (roles & (header_after ? kHeaderName : kBodyName)) == 0) {
      // No name of the line's mode: the line stays, and sets the mode.
      cursor_.Pass(hits.size());
      line_.UpdateMode(roles);
      examined_ = AfterLine(end);
      return;
    }
    if (line_in_piece && (!header_after || header_names)) {
      RewriteLineFromHits(at, end, hits, roles);
      return;
    }
  }
  // Hits not at hand, or a line in the header without its header names:
  // scanned on its own.
  RewriteLineAlone(LineStart(bytes_, at, examined_), end);
}

void FileRewriter::RewriteLineFromHits(std::size_t at, std::size_t end, std::span<const ScanCursor::Hit> hits,
                                       unsigned roles) {
  // With CR LF line ends throughout, a short run of unchanged lines before
  // the line goes out with it, in one piece, and the line's start is not
  // needed.
  const bool with_run = all_crlf_ && position_ >= cursor_.piece_at() && at - position_ <= kRunWithLine;
  if (!with_run) PutUnchangedUpTo(LineStart(bytes_, at, examined_));
  const LineRewriter::LineHits line_hits{hits.data(), hits.size(), position_ - cursor_.piece_at(), roles};
  cursor_.Pass(hits.size());
  if (!line_.RewriteFromHits(bytes_.substr(position_, end - position_), line_hits, *out_)) {
    // The general way, on the line alone.
    PutUnchangedUpTo(with_run ? LineStart(bytes_, at, examined_) : position_);
    line_.found().Begin();
    line_.found().Add(line_hits.first, line_hits.count);
    out_->Put(line_.RewriteScanned(bytes_.substr(position_, end - position_)));
  }
  position_ = examined_ = AfterLine(end);
}

void FileRewriter::RewriteLineAlone(std::size_t start, std::size_t end) {
  PutUnchangedUpTo(start);
  out_->Put(line_.Rewrite(bytes_.substr(start, end - start)));
  position_ = examined_ = AfterLine(end);
}

void FileRewriter::PutUnchangedUpTo(std::size_t end) {
  PutUnchanged(bytes_, position_, end, all_crlf_, *out_);
  position_ = end;
}

std::size_t FileRewriter::LineEndFrom(std::size_t at) const {
  return all_crlf_ ? FindCrLfLineEnd(bytes_, at) : FindLineEnd(bytes_, at);
}

std::size_t FileRewriter::AfterLine(std::size_t end) const {
  const std::size_t size = bytes_.size();
  return end == size ? size : end + ((bytes_[end] == '\r' && end + 1 < size && bytes_[end + 1] == '\n') ? 2 : 1);
}

}  // namespace vandrel
