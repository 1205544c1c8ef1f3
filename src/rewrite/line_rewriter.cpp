#include "rewrite/line_rewriter.h"

#include <algorithm>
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
constexpr int kModeWordCount = 7;
// The occurrence number is an 8-bit counter; a name that the prefix itself
// contains would otherwise be found again after every replacement.
constexpr int kMaxOccurrence = 255;
constexpr std::size_t kNotFound = std::string_view::npos;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

// The first position at or after `from` where `lowered` occurs in `text`
// ignoring ASCII letter case, or kNotFound. `lowered` is not empty.
std::size_t FindIgnoringCase(std::string_view text, std::size_t from, std::string_view lowered) {
  const std::size_t size = lowered.size();
  if (text.size() < size) return kNotFound;
  const std::size_t last = text.size() - size;
  const char first = lowered[0];
  const char first_upper = UpperAscii(first);
  const char* data = text.data();
  for (std::size_t i = from; i <= last; ++i) {
    if (first == first_upper) {
      // Not a letter: let memchr skip to the next candidate.
      const void* hit = std::memchr(data + i, first, last - i + 1);
      if (hit == nullptr) return kNotFound;
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    } else if (data[i] != first && data[i] != first_upper) {
      continue;
    }
    std::size_t j = 1;
    while (j < size && LowerAscii(data[i + j]) == lowered[j]) ++j;
    if (j == size) return i;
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
    entry.header_id = scanner_.Add(longer.substr(0, entry.header_size));
    entry.body_id = scanner_.Add(longer.substr(0, entry.body_size));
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
  std::sort(candidates_.begin(), candidates_.end());
  candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
}

void LineRewriter::PreparePrefixChecks() {
  prefix_checks_ready_ = true;
  const std::string_view prefix = prefix_lowered_;
  std::vector<std::string_view> patterns(std::begin(kModeWords), std::end(kModeWords));
  for (const Entry& entry : entries_) {
    patterns.push_back(LoweredName(entry, true));
    patterns.push_back(LoweredName(entry, false));
  }
  for (std::string_view pattern : patterns) {
    // A pattern that begins before the prefix and ends inside it (ending
    // with all of it is a case of the next test).
    for (std::size_t t = 1; t < prefix.size() && t < pattern.size(); ++t)
      if (pattern.substr(pattern.size() - t) == prefix.substr(0, t)) prefix_start_ends_a_pattern_ = true;
    // A pattern that holds all of the prefix after something else.
    for (std::size_t i = 1; i + prefix.size() <= pattern.size(); ++i)
      if (pattern.substr(i, prefix.size()) == prefix) prefix_followers_.push_back(pattern.substr(i + prefix.size()));
  }
}

// After the insertion the line reads X + prefix + name + Y, where X and Y are
// as before. An occurrence that the insertion makes must overlap the prefix;
// one that it breaks must span the place where the prefix went in. Whether
// the prefix can make a pattern next to the name is judged for any X and Y,
// from the prefix, the name and the patterns, once per entry and mode; a
// keyword can only be broken where the line holds it.
bool LineRewriter::NeedsRescan(Entry& entry, bool header) {
  RescanCheck& check = entry.rescan[header ? 1 : 0];
  if (!check.known) PrepareRescanCheck(LoweredName(entry, header), &check);
  if (check.makes_patterns) return true;
  for (int i = 0; i < kModeWordCount; ++i)
    if ((check.breakable_words >> i & 1) && scanner_.Found(mode_ids_[i])) return true;
  return false;
}

void LineRewriter::PrepareRescanCheck(std::string_view name, RescanCheck* check) {
  check->known = true;
  check->makes_patterns = false;
  check->breakable_words = 0;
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
    if (NeedsRescan(entry, header)) {
      // The next entry's mode update sees the changed line.
      scanner_.Scan(text);
      UpdateMode();
      CollectCandidates(index + 1);
      next = 0;
    }
  }
  return text;
}

void LineRewriter::StartAhead(std::string_view bytes) {
  ahead_bytes_ = bytes;
  ahead_scanned_ = 0;
  ahead_piece_at_ = 0;
  ahead_state_ = 0;
  ahead_hit_count_ = 0;
  ahead_hit_next_ = 0;
  ahead_hits_ = std::make_unique_for_overwrite<PatternScanner::Hit[]>(std::max<std::size_t>(1, std::min(kAheadPiece, bytes.size())));
}

std::string_view LineRewriter::RewriteAhead(std::string_view line) {
  const std::size_t end = static_cast<std::size_t>(line.data() - ahead_bytes_.data()) + line.size();
  scanner_.Begin();
  for (;;) {
    while (ahead_hit_next_ < ahead_hit_count_) {
      const PatternScanner::Hit& hit = ahead_hits_[ahead_hit_next_];
      if (ahead_piece_at_ + hit.offset >= end) break;
      scanner_.Add(hit);
      ++ahead_hit_next_;
    }
    if (end <= ahead_scanned_) break;
    const std::size_t size = std::min(kAheadPiece, ahead_bytes_.size() - ahead_scanned_);
    ahead_piece_at_ = ahead_scanned_;
    ahead_hit_count_ = scanner_.ScanAhead(ahead_bytes_.substr(ahead_scanned_, size), &ahead_state_, ahead_hits_.get());
    ahead_hit_next_ = 0;
    ahead_scanned_ += size;
  }
  return RewriteScanned(line);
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
