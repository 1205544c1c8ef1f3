#include "rewrite/line_rewriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "rewrite/text_search.h"

namespace vandrel {

namespace {

constexpr std::string_view kAsmSwitchFile = "delphidef.inc";
constexpr std::string_view kAsmSwitch = "{$define asm_version}";
// The mode keywords: the first two switch to the header, the others to the
// body, and the body wins.
constexpr std::string_view kModeWords[] = {"uses", "unit ", "var", "const", "resourcestring", "begin", "end of uses"};
constexpr int kModeOnWordCount = 2;
// What a pattern is to the rewriting; a name can be a keyword as well.
constexpr unsigned kName = 1;
constexpr unsigned kModeOn = 2;
constexpr unsigned kModeOff = 4;
constexpr unsigned kFirstWordBit = 3;  // bit kFirstWordBit + i: mode keyword i
constexpr unsigned kWordBits = 0x7f;   // the 7 bits of the mode keywords, shifted down
// A name an entry searches in the header, or in the body: never the same
// pattern, as only body names hold a ".".
constexpr unsigned kHeaderName = 1u << 10;
constexpr unsigned kBodyName = 1u << 11;
constexpr int kModeWordCount = 7;
// The occurrence number is an 8-bit counter; a name that the prefix itself
// contains would otherwise be found again after every replacement.
constexpr int kMaxOccurrence = 255;
constexpr std::size_t kNotFound = std::string_view::npos;

// The first position at or after `from` where `lowered` occurs in `text`
// ignoring ASCII letter case, or kNotFound. `lowered` is not empty.
std::size_t FindIgnoringCase(std::string_view text, std::size_t from, std::string_view lowered) {
  const std::size_t size = lowered.size();
  if (text.size() < size) return kNotFound;
  const std::size_t last = text.size() - size;  // the last place it can start
  const char* data = text.data();
  const auto first = static_cast<unsigned char>(lowered[0]);
  const bool letter = first >= 'a' && first <= 'z';
  // Setting bit 5 maps "A".."Z" onto "a".."z"; for a letter nothing else
  // lands on it, so one comparison finds both cases.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const std::uint64_t wanted = kOnes * first;
  const std::uint64_t fold = letter ? kOnes * 0x20u : 0;
  std::size_t i = from;
  while (i <= last) {
    if (std::endian::native == std::endian::little && last - i >= 8) {
      // Eight bytes at a time: the lowest byte equal to `first`, if any.
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      const std::uint64_t x = (word | fold) ^ wanted;
      const std::uint64_t zero = (x - kOnes) & ~x & (kOnes << 7);
      if (zero == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(zero) / 8);
    } else if (static_cast<unsigned char>(letter ? data[i] | 0x20 : data[i]) != first) {
      ++i;
      continue;
    }
    std::size_t j = 1;
    while (j < size && LowerAscii(data[i + j]) == lowered[j]) ++j;
    if (j == size) return i;
    ++i;
  }
  return kNotFound;
}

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

// The bytes scanned ahead at a time: the hits of a piece take eight bytes
// per byte at most, and stay in the processor's cache.
constexpr std::size_t kAheadPiece = std::size_t{32} << 10;

// Whether every line end in `bytes` is CR LF and the bytes end with one (or
// are empty): byte i is CR exactly when byte i + 1 is LF, the first byte is
// no LF and the last is one. The pairs go in blocks of a fixed length, a
// loop the compiler turns into vector code, with one look at the result per
// block.
bool AllLinesEndInCrLf(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size == 0) return true;
  if (data[0] == '\n' || data[size - 1] != '\n') return false;
  constexpr std::size_t kBlock = 128;
  const std::size_t pairs = size - 1;
  std::size_t i = 0;
  for (; i + kBlock <= pairs; i += kBlock) {
    unsigned char wrong = 0;
    for (std::size_t j = 0; j < kBlock; ++j)
      wrong |= static_cast<unsigned char>((data[i + j] == '\r') ^ (data[i + j + 1] == '\n'));
    if (wrong != 0) return false;
  }
  for (; i < pairs; ++i)
    if ((data[i] == '\r') != (data[i + 1] == '\n')) return false;
  return true;
}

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

// The start of the line that holds position `at`, not before `lowest` (a
// line start).
std::size_t LineStart(std::string_view bytes, std::size_t at, std::size_t lowest) {
  const char* data = bytes.data();
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time, backwards; the highest byte that is CR or LF
    // is the one before the line. The test is exact in every byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLows = kOnes * 0x7f;
    for (; at >= lowest + 8; at -= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + at - 8, 8);
      const std::uint64_t cr = word ^ (kOnes * '\r');
      const std::uint64_t lf = word ^ (kOnes * '\n');
      const std::uint64_t ends = ~(((cr & kLows) + kLows) | cr | kLows) | ~(((lf & kLows) + kLows) | lf | kLows);
      if (ends != 0) return at - 8 + static_cast<std::size_t>((63 - std::countl_zero(ends)) / 8) + 1;
    }
  }
  while (at > lowest && data[at - 1] != '\r' && data[at - 1] != '\n') --at;
  return at;
}

bool AgreeOnCommonLength(std::string_view a, std::string_view b) {
  const std::size_t size = std::min(a.size(), b.size());
  return a.substr(0, size) == b.substr(0, size);
}

}  // namespace

LineRewriter::LineRewriter(std::string_view prefix, std::string_view file_name,
                           const std::vector<std::string>& rename_list)
    : prefix_lowered_(LowerAscii(prefix)), asm_switch_file_(LowerAscii(file_name) == kAsmSwitchFile) {
  for (int i = 0; i < kModeWordCount; ++i) mode_ids_[i] = scanner_.Add(kModeWords[i]);
  // Both search names of an entry are beginnings of its longer one, so one
  // lowered copy and one replacement text serve both.
  std::size_t arena = 0;
  for (const std::string& listed : rename_list) arena += std::max(HeaderSize(listed), BodySize(listed));
  lowered_.reserve(arena);
  scanner_.Reserve(arena);
  replacements_.reserve(arena + rename_list.size() * prefix.size());
  entries_.reserve(rename_list.size());
  for (const std::string& listed : rename_list) {
    Entry entry;
    entry.header_size = HeaderSize(listed);
    entry.body_size = BodySize(listed);
    const std::string_view longer = std::string_view(listed).substr(0, std::max(entry.header_size, entry.body_size));
    entry.lowered_at = lowered_.size();
    for (char c : longer) lowered_ += LowerAscii(c);
    entry.replacement_at = replacements_.size();
    replacements_.append(prefix).append(longer);
    // The body name is the header name and its "."; the trie takes it from
    // where the header name ends.
    const auto [header_id, header_node] = scanner_.Extend(0, longer.substr(0, entry.header_size));
    entry.header_id = header_id;
    entry.body_id = entry.body_size == 0 ? -1 : scanner_.Extend(header_node, longer.substr(entry.header_size)).first;
    entries_.push_back(entry);
  }
  const std::size_t ids = static_cast<std::size_t>(scanner_.pattern_count());
  entry_start_.assign(ids + 1, 0);
  for (const Entry& entry : entries_)
    for (int id : {entry.header_id, entry.body_id})
      if (id >= 0) ++entry_start_[static_cast<std::size_t>(id) + 1];
  for (std::size_t id = 0; id < ids; ++id) entry_start_[id + 1] += entry_start_[id];
  entry_list_.resize(static_cast<std::size_t>(entry_start_[ids]));
  std::vector<int> fill(entry_start_.begin(), entry_start_.end() - 1);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    for (int id : {entries_[i].header_id, entries_[i].body_id})
      if (id >= 0) entry_list_[static_cast<std::size_t>(fill[static_cast<std::size_t>(id)]++)] = static_cast<int>(i);
  roles_.assign(ids, 0);
  for (std::size_t id = 0; id < ids; ++id)
    if (entry_start_[id] != entry_start_[id + 1]) roles_[id] |= kName;
  for (const Entry& entry : entries_) {
    if (entry.header_id >= 0) roles_[static_cast<std::size_t>(entry.header_id)] |= kHeaderName;
    if (entry.body_id >= 0) roles_[static_cast<std::size_t>(entry.body_id)] |= kBodyName;
  }
  for (int i = 0; i < kModeWordCount; ++i)
    roles_[static_cast<std::size_t>(mode_ids_[i])] |=
        (i < kModeOnWordCount ? kModeOn : kModeOff) | (1u << (kFirstWordBit + static_cast<unsigned>(i)));
  // Per mode and scanner id, the entries whose search name it is there, in
  // list order: mode_entries_[mode][mode_entry_start_[mode][id] ..
  // mode_entry_start_[mode][id + 1]).
  for (int header = 0; header < 2; ++header) {
    std::vector<int>& start = mode_entry_start_[header];
    std::vector<int>& list = mode_entries_[header];
    start.assign(ids + 1, 0);
    for (const Entry& entry : entries_) {
      const int id = header ? entry.header_id : entry.body_id;
      if (id >= 0) ++start[static_cast<std::size_t>(id) + 1];
    }
    for (std::size_t id = 0; id < ids; ++id) start[id + 1] += start[id];
    list.resize(static_cast<std::size_t>(start[ids]));
    std::vector<int> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const int id = header ? entries_[i].header_id : entries_[i].body_id;
      if (id >= 0) list[static_cast<std::size_t>(next[static_cast<std::size_t>(id)]++)] = static_cast<int>(i);
    }
  }
  // What each state where patterns end stands for, looked up once per hit.
  scanner_.Prepare();
  output_roles_.assign(scanner_.output_count(), 0);
  for (std::size_t index = 0; index < output_roles_.size(); ++index)
    scanner_.ForEachPatternOf(index, [&](int id) { output_roles_[index] |= roles_[static_cast<std::size_t>(id)]; });
}

void LineRewriter::StartFile(std::string_view file_name) {
  asm_switch_file_ = LowerAscii(file_name) == kAsmSwitchFile;
  header_mode_ = true;
  current_buffer_ = -1;
  ResetAhead({});
}

void LineRewriter::ResetAhead(std::string_view bytes) {
  ahead_bytes_ = bytes;
  ahead_scanned_ = 0;
  ahead_piece_at_ = 0;
  ahead_state_ = 0;
  ahead_hits_ = nullptr;
  ahead_hit_count_ = 0;
  ahead_hit_next_ = 0;
}

void LineRewriter::UpdateMode() {
  for (int i = 0; i < kModeOnWordCount; ++i)
    if (scanner_.Found(mode_ids_[i])) header_mode_ = true;
  for (int i = kModeOnWordCount; i < kModeWordCount; ++i)
    if (scanner_.Found(mode_ids_[i])) header_mode_ = false;
}

bool LineRewriter::FoundAnyName() const {
  for (int id : scanner_.found())
    if (entry_start_[static_cast<std::size_t>(id)] != entry_start_[static_cast<std::size_t>(id) + 1]) return true;
  return false;
}

void LineRewriter::CollectCandidates(std::size_t first) {
  candidates_.clear();
  for (int id : scanner_.found())
    for (int i = entry_start_[static_cast<std::size_t>(id)]; i < entry_start_[static_cast<std::size_t>(id) + 1]; ++i) {
      const int entry = entry_list_[static_cast<std::size_t>(i)];
      if (static_cast<std::size_t>(entry) >= first) candidates_.push_back(entry);
    }
  if (candidates_.size() > 16) {
    std::sort(candidates_.begin(), candidates_.end());
  } else {
    // Few, and mostly in order already.
    for (std::size_t i = 1; i < candidates_.size(); ++i)
      for (std::size_t j = i; j > 0 && candidates_[j - 1] > candidates_[j]; --j) std::swap(candidates_[j - 1], candidates_[j]);
  }
  candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
}

void LineRewriter::PreparePrefixChecks() {
  prefix_checks_ready_ = true;
  const std::string_view prefix = prefix_lowered_;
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
// from the prefix, the name and the patterns, once per entry and mode; a
// keyword can only be broken where the line holds it.
bool LineRewriter::NeedsRescan(Entry& entry, bool header, unsigned words) {
  RescanCheck& check = entry.rescan[header ? 1 : 0];
  if (!check.known) PrepareRescanCheck(LoweredName(entry, header), &check);
  return check.makes_patterns || (check.breakable_words & words) != 0;
}

unsigned LineRewriter::FoundWords() const {
  unsigned words = 0;
  for (int i = 0; i < kModeWordCount; ++i)
    if (scanner_.Found(mode_ids_[i])) words |= 1u << i;
  return words;
}

void LineRewriter::PrepareRescanCheck(std::string_view name, RescanCheck* check) {
  check->known = true;
  check->makes_patterns = false;
  check->breakable_words = 0;
  check->overlaps_itself = false;
  for (std::size_t b = 1; b < name.size(); ++b)
    if (name.substr(0, b) == name.substr(name.size() - b)) check->overlaps_itself = true;
  const std::string_view prefix = prefix_lowered_;
  if (prefix.empty()) return;  // the lowered line stays as it was
  // A keyword that spans the insertion point: a part of it before, the rest
  // agreeing with what follows (the name, then Y).
  for (int i = 0; i < kModeWordCount; ++i)
    for (std::size_t a = 1; a < kModeWords[i].size(); ++a)
      if (AgreeOnCommonLength(kModeWords[i].substr(a), name)) check->breakable_words |= 1u << i;
  if (!prefix_checks_ready_) PreparePrefixChecks();
  check->makes_patterns = true;
  // A pattern that starts in X: it ends inside the prefix, or holds the
  // prefix and agrees with the name after it.
  if (prefix_start_ends_a_pattern_) return;
  for (std::string_view rest : prefix_followers_)
    if (AgreeOnCommonLength(rest, name)) return;
  // A pattern that starts inside the prefix: the trie walked along the rest
  // of the prefix and the name meets a pattern's end, or does not fall off.
  for (std::size_t s = 0; s < prefix.size(); ++s) {
    int node = 0;
    for (std::string_view part : {prefix.substr(s), name}) {
      for (std::size_t i = 0; i < part.size() && node >= 0; ++i) {
        node = scanner_.Child(node, static_cast<unsigned char>(part[i]));
        if (node >= 0 && scanner_.PatternAt(node) >= 0) return;
      }
    }
    if (node >= 0) return;
  }
  check->makes_patterns = false;
}

std::string_view LineRewriter::Rewrite(std::string_view line) {
  if (!entries_.empty()) scanner_.Scan(line);
  return RewriteScanned(line);
}

std::string_view LineRewriter::RewriteScanned(std::string_view line) {
  std::string_view text = line;
  current_buffer_ = -1;
  if (asm_switch_file_ && FindIgnoringCase(line, 0, kAsmSwitch) != kNotFound) {
    std::string& target = buffers_[0];
    target.assign(line);
    target.insert(target.find('{') + 1, 1, '.');
    current_buffer_ = 0;
    text = target;
    if (!entries_.empty()) scanner_.Scan(text);
  }
  if (entries_.empty()) return text;

  // Every entry updates the mode before its search, but on an unchanged line
  // the update of the first gives what all the others give.
  UpdateMode();
  if (!FoundAnyName()) return text;
  CollectCandidates(0);
  std::size_t next = 0;
  while (next < candidates_.size()) {
    const auto index = static_cast<std::size_t>(candidates_[next++]);
    Entry& entry = entries_[index];
    const bool header = header_mode_;
    const int id = header ? entry.header_id : entry.body_id;
    if (id < 0 || !scanner_.Found(id)) continue;
    if (!PrefixOccurrences(&text, LoweredName(entry, header), Replacement(entry, header))) continue;
    if (index + 1 == entries_.size()) break;
    if (NeedsRescan(entry, header, FoundWords())) {
      // The next entry's mode update sees the changed line.
      scanner_.Scan(text);
      UpdateMode();
      CollectCandidates(index + 1);
      next = 0;
    }
  }
  return text;
}

void LineRewriter::RewriteAll(std::string_view bytes, LineSink& out) {
  if (entries_.empty() && !asm_switch_file_) {
    PutUnchanged(bytes, 0, bytes.size(), false, out);
    return;
  }
  LineSplitter lines(bytes);
  std::string_view line;
  if (entries_.empty() || scanner_.SpansLineEnds()) {
    while (lines.Next(&line)) out.Put(Rewrite(line));
    return;
  }
  StartAhead(bytes);
  if (asm_switch_file_) {
    // Any line may hold the switch: each one is looked at.
    while (lines.Next(&line)) out.Put(RewriteAhead(line));
    return;
  }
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
    const PatternScanner::Hit* hit = NextHit(position);
    if (hit == nullptr) break;
    const std::size_t at = HitAt(*hit);
    const unsigned roles = HitRoles(*hit);
    if ((roles & kName) == 0) {
      if (at >= words_end) {
        words = 0;
        words_end = FindLineEnd(bytes, at);
      }
      words |= roles;
      ++ahead_hit_next_;
      continue;
    }
    // The line of the last keywords, if this is it, has its end found.
    const std::size_t end = at < words_end ? words_end : FindLineEnd(bytes, at);
    if (end <= ahead_scanned_) {
      // A line that holds names only of the other mode (the unit's own name
      // in a body line, say) stays as it is, and sets the mode as a line
      // with keywords alone would: it does not end the run of unchanged
      // lines. Its keywords before this hit, if any, are in `words`.
      unsigned line_roles = words_end == end ? words : 0;
      std::size_t next = ahead_hit_next_;
      while (next < ahead_hit_count_ && HitAt(ahead_hits_[next]) < end) line_roles |= HitRoles(ahead_hits_[next++]);
      bool header = header_mode_;
      if (words & kModeOn) header = true;
      if (words & kModeOff) header = false;
      if (line_roles & kModeOn) header = true;
      if (line_roles & kModeOff) header = false;
      if ((line_roles & (header ? kHeaderName : kBodyName)) == 0) {
        header_mode_ = header;
        words = 0;
        words_end = end;
        ahead_hit_next_ = next;
        continue;
      }
    }
    const std::size_t start = LineStart(bytes, at, position);
    UpdateModeFor(words);
    words = 0;
    words_end = 0;
    PutUnchanged(bytes, position, start, all_crlf, out);
    const std::string_view text = bytes.substr(start, end - start);
    LineHits hits;
    std::string_view result;
    switch (CollectLineHits(start, end, &hits)) {
      case HitsOfLine::kAtHand:
        if (RewriteFromHits(text, hits, &result)) {
          out.Put(result);
          break;
        }
        scanner_.Begin();
        for (std::size_t i = 0; i < hits.count; ++i) scanner_.Add(hits.first[i]);
        out.Put(RewriteScanned(text));
        break;
      case HitsOfLine::kInResult:
        out.Put(RewriteScanned(text));
        break;
      case HitsOfLine::kGone:
        out.Put(Rewrite(text));
        break;
    }
    position = end == size ? size : end + ((bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') ? 2 : 1);
  }
  PutUnchanged(bytes, position, size, all_crlf, out);
}

const PatternScanner::Hit* LineRewriter::NextHit(std::size_t position) {
  for (;;) {
    while (ahead_hit_next_ < ahead_hit_count_) {
      const PatternScanner::Hit& hit = ahead_hits_[ahead_hit_next_];
      if (HitAt(hit) >= position) return &hit;
      ++ahead_hit_next_;
    }
    if (ahead_scanned_ >= ahead_bytes_.size()) return nullptr;
    TakeNextPiece();
  }
}

unsigned LineRewriter::HitRoles(const PatternScanner::Hit& hit) const {
  return output_roles_[scanner_.OutputIndex(hit)];
}

void LineRewriter::UpdateModeFor(unsigned roles) {
  if (roles & kModeOn) header_mode_ = true;
  if (roles & kModeOff) header_mode_ = false;
}

LineRewriter::HitsOfLine LineRewriter::CollectLineHits(std::size_t start, std::size_t end, LineHits* hits) {
  // Back to the line's first hit: its keywords came before the name.
  std::size_t first = ahead_hit_next_;
  while (first > 0 && HitAt(ahead_hits_[first - 1]) >= start) --first;
  if (start < ahead_piece_at_) {
    // Hits of the line went with an earlier piece.
    while (ahead_hit_next_ < ahead_hit_count_ && HitAt(ahead_hits_[ahead_hit_next_]) < end) ++ahead_hit_next_;
    return HitsOfLine::kGone;
  }
  std::size_t last = first;
  while (last < ahead_hit_count_ && HitAt(ahead_hits_[last]) < end) ++last;
  ahead_hit_next_ = last;
  if (end <= ahead_scanned_) {
    *hits = LineHits{ahead_hits_ + first, last - first, start - ahead_piece_at_};
    return HitsOfLine::kAtHand;
  }
  scanner_.Begin();
  scanner_.Add(ahead_hits_ + first, last - first);
  for (;;) {
    // A line longer than what is scanned: its result is built up piece by
    // piece, and the places of its hits are not kept.
    TakeNextPiece();
    if (ahead_scanned_ < end) {
      // The line goes on past this piece: all its hits are the line's.
      scanner_.Add(ahead_hits_, ahead_hit_count_);
      ahead_hit_next_ = ahead_hit_count_;
      continue;
    }
    last = 0;
    while (last < ahead_hit_count_ && HitAt(ahead_hits_[last]) < end) ++last;
    scanner_.Add(ahead_hits_, last);
    ahead_hit_next_ = last;
    return HitsOfLine::kInResult;
  }
}

void LineRewriter::StartAhead(std::string_view bytes) {
  ResetAhead(bytes);
  // Room for the hits of one piece; kept for the files that follow.
  const std::size_t room = std::max<std::size_t>(1, std::min(kAheadPiece, bytes.size()));
  if (room > ahead_room_) {
    ahead_buffer_ = std::make_unique_for_overwrite<PatternScanner::Hit[]>(room);
    ahead_room_ = room;
  }
}

void LineRewriter::TakeNextPiece() {
  const std::size_t size = std::min(kAheadPiece, ahead_bytes_.size() - ahead_scanned_);
  ahead_piece_at_ = ahead_scanned_;
  ahead_hit_count_ = scanner_.ScanAhead(ahead_bytes_.substr(ahead_scanned_, size), &ahead_state_, ahead_buffer_.get());
  ahead_hits_ = ahead_buffer_.get();
  ahead_hit_next_ = 0;
  ahead_scanned_ += size;
}

std::string_view LineRewriter::RewriteAhead(std::string_view line) {
  const std::size_t end = static_cast<std::size_t>(line.data() - ahead_bytes_.data()) + line.size();
  scanner_.Begin();
  for (;;) {
    // All the hits left in the piece when the line goes on past it.
    std::size_t last = ahead_hit_count_;
    if (end <= ahead_scanned_) {
      last = ahead_hit_next_;
      while (last < ahead_hit_count_ && HitAt(ahead_hits_[last]) < end) ++last;
    }
    scanner_.Add(ahead_hits_ + ahead_hit_next_, last - ahead_hit_next_);
    ahead_hit_next_ = last;
    if (end <= ahead_scanned_) break;
    TakeNextPiece();
  }
  return RewriteScanned(line);
}

bool LineRewriter::RewriteFromHits(std::string_view line, const LineHits& hits, std::string_view* result) {
  // Lines with many hits go the general way, which walks them once; with
  // fewer hits than the cap no entry can reach it here.
  constexpr std::size_t kMostHits = 64;
  static_assert(kMostHits < kMaxOccurrence);
  // With an empty prefix nothing is split; the general way serves.
  if (hits.count > kMostHits || prefix_lowered_.empty()) return false;
  // What the line holds, and where the names start.
  unsigned roles = 0;
  name_places_.clear();
  for (std::size_t i = 0; i < hits.count; ++i) {
    const PatternScanner::Hit& hit = hits.first[i];
    const std::size_t index = scanner_.OutputIndex(hit);
    roles |= output_roles_[index];
    if ((output_roles_[index] & kName) == 0) continue;
    const std::size_t hit_end = hit.offset() - hits.line_offset + 1;
    scanner_.ForEachPatternOf(index, [&](int id) {
      if (roles_[static_cast<std::size_t>(id)] & kName)
        name_places_.push_back(Place{hit_end - scanner_.pattern_length(id), id});
    });
  }
  // The mode update of the first entry, which all later ones repeat while
  // no keyword is made or broken.
  bool header = header_mode_;
  if (roles & kModeOn) header = true;
  if (roles & kModeOff) header = false;
  const unsigned words = (roles >> kFirstWordBit) & kWordBits;
  // The occurrences of the names that the entries search in this mode, in
  // list order and then in line order.
  insertions_.clear();
  const std::vector<int>& start = mode_entry_start_[header ? 1 : 0];
  const std::vector<int>& searching = mode_entries_[header ? 1 : 0];
  for (const Place& place : name_places_) {
    const auto id = static_cast<std::size_t>(place.who);
    for (int i = start[id]; i < start[id + 1]; ++i)
      insertions_.push_back(Place{place.at, searching[static_cast<std::size_t>(i)]});
  }
  auto before = [](const Place& a, const Place& b) { return a.who != b.who ? a.who < b.who : a.at < b.at; };
  for (std::size_t i = 1; i < insertions_.size(); ++i)
    for (std::size_t j = i; j > 0 && before(insertions_[j], insertions_[j - 1]); --j)
      std::swap(insertions_[j - 1], insertions_[j]);
  // Each entry that acts must leave everything else where it was, and its
  // own occurrences apart.
  for (std::size_t i = 0; i < insertions_.size(); ++i) {
    if (i > 0 && insertions_[i].who == insertions_[i - 1].who) continue;
    Entry& entry = entries_[static_cast<std::size_t>(insertions_[i].who)];
    RescanCheck& check = entry.rescan[header ? 1 : 0];
    if (!check.known) PrepareRescanCheck(LoweredName(entry, header), &check);
    if (check.overlaps_itself || NeedsRescan(entry, header, words)) return false;
  }
  header_mode_ = header;
  if (insertions_.empty()) {
    *result = line;
    return true;
  }
  // Each entry in turn prefixes its occurrences that earlier insertions have
  // not split (its own occurrences lie apart). Nothing else moves in the
  // lowered line, so the k-th occurrence it finds is the k-th of these.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < insertions_.size(); ++i) {
    const Place place = insertions_[i];
    const std::size_t size = header ? entries_[static_cast<std::size_t>(place.who)].header_size
                                    : entries_[static_cast<std::size_t>(place.who)].body_size;
    bool split = false;
    for (std::size_t j = 0; j < kept && !split; ++j)
      split = insertions_[j].at > place.at && insertions_[j].at < place.at + size;
    if (!split) insertions_[kept++] = place;
  }
  insertions_.resize(kept);
  // The line with each inserted name in the entry's letter case (later
  // entries over earlier ones) and the prefixes in front.
  std::string& out = buffers_[0];
  out.assign(line);
  for (const Place& insertion : insertions_) {
    const Entry& entry = entries_[static_cast<std::size_t>(insertion.who)];
    const std::string_view name = Replacement(entry, header).substr(prefix_lowered_.size());
    std::memcpy(out.data() + insertion.at, name.data(), name.size());
  }
  // In place order; the few insertions of a line are sorted by inserting.
  for (std::size_t i = 1; i < insertions_.size(); ++i)
    for (std::size_t j = i; j > 0 && insertions_[j - 1].at > insertions_[j].at; --j)
      std::swap(insertions_[j - 1], insertions_[j]);
  const std::string_view prefix = std::string_view(replacements_).substr(0, prefix_lowered_.size());
  std::string& target = buffers_[1];
  target.resize(line.size() + insertions_.size() * prefix.size());
  char* to = target.data();
  std::size_t copied = 0;
  for (const Place& insertion : insertions_) {
    std::memcpy(to, out.data() + copied, insertion.at - copied);
    to += insertion.at - copied;
    std::memcpy(to, prefix.data(), prefix.size());
    to += prefix.size();
    copied = insertion.at;
  }
  std::memcpy(to, out.data() + copied, line.size() - copied);
  current_buffer_ = 1;
  *result = target;
  return true;
}

// The loop "prefix the k-th occurrence, k = 1, 2, ... 255" over the line
// T = out + text[taken..]: the bytes before `taken` have been copied into
// `out` (and edited there), the rest of `text` is still to come. A
// replacement at q leaves T lowered as it was with the lowered prefix
// inserted at q, so the occurrences that end at or before q stay where they
// are, and every other one is looked for again from q - size + 1 on.
bool LineRewriter::PrefixOccurrences(std::string_view* current, std::string_view lowered_name,
                                     std::string_view replacement) {
  const std::string_view text = *current;
  const int target = current_buffer_ == 0 ? 1 : 0;
  std::string& out = buffers_[target];
  out.clear();
  out.reserve(text.size() + kMaxOccurrence * prefix_lowered_.size());
  const std::size_t size = lowered_name.size();
  std::size_t taken = 0;
  // Starts of the occurrences in T, in order: all those that start before
  // `frontier`, and no others.
  std::vector<std::size_t>& occurrences = occurrences_;
  occurrences.clear();
  std::size_t frontier = 0;

  auto byte_at = [&](std::size_t i) { return i < out.size() ? out[i] : text[taken + (i - out.size())]; };
  // The first occurrence in T that starts at or after `from`.
  auto find_from = [&](std::size_t from) -> std::size_t {
    const std::size_t copied = out.size();
    if (from < copied) {
      std::size_t inside = FindIgnoringCase(out, from, lowered_name);
      if (inside != kNotFound) return inside;
      // Those that start in `out` and end in the rest.
      const std::size_t total = copied + (text.size() - taken);
      for (std::size_t start = std::max(from, copied + 1 > size ? copied + 1 - size : 0); start < copied; ++start) {
        if (start + size > total) break;
        std::size_t j = 0;
        while (j < size && LowerAscii(byte_at(start + j)) == lowered_name[j]) ++j;
        if (j == size) return start;
      }
    }
    const std::size_t in_rest =
        FindIgnoringCase(text.substr(taken), std::max(from, copied) - copied, lowered_name);
    return in_rest == kNotFound ? kNotFound : copied + in_rest;
  };

  // Counts occurrences on from `frontier` until there are `k` of them.
  auto count_to = [&](std::size_t k) {
    while (occurrences.size() < k) {
      const std::size_t found = find_from(frontier);
      if (found == kNotFound) return false;
      occurrences.push_back(found);
      frontier = found + 1;
    }
    return true;
  };

  std::size_t k = 1;
  for (; k <= kMaxOccurrence && count_to(k); ++k) {
    const std::size_t q = occurrences[k - 1];
    if (out.size() < q + size) {
      const std::size_t more = q + size - out.size();
      out.append(text.substr(taken, more));
      taken += more;
    }
    out.replace(q, size, replacement);
    const std::size_t cut = q + 1 > size ? q + 1 - size : 0;
    while (!occurrences.empty() && occurrences.back() >= cut) occurrences.pop_back();
    frontier = cut;
  }
  if (k == 1) return false;
  out.append(text.substr(taken));
  current_buffer_ = target;
  *current = out;
  return true;
}

}  // namespace vandrel
