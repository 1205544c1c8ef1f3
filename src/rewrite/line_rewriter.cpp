#include "rewrite/line_rewriter.h"

#include <algorithm>
#include <cstring>

#include "base/text_kernels.h"
#include "base/ascii.h"

namespace vandrel {

LineRewriter::LineRewriter(const RewriteRules& rules) : rules_(rules), found_(rules.automaton()) {}

void LineRewriter::StartFile(std::string_view listed_name) {
  asm_switch_file_ = LowerAscii(listed_name) == kAsmSwitchFile;
  header_mode_ = true;
  current_buffer_ = -1;
}

unsigned LineRewriter::FoundRoles() const {
  unsigned roles = 0;
  for (std::size_t i = 0; i < kModeWordCount; ++i)
    if (found_.Found(rules_.mode_id(i))) roles |= rules_.Roles(rules_.mode_id(i));
  return roles & ~(kName | kHeaderName | kBodyName);
}

bool LineRewriter::FoundAnyName() const {
  for (int id : found_.found())
    if (!rules_.EntriesOf(id).empty()) return true;
  return false;
}

void LineRewriter::CollectCandidates(std::size_t first) {
  candidates_.clear();
  for (int id : found_.found())
    for (const int entry : rules_.EntriesOf(id))
      if (static_cast<std::size_t>(entry) >= first) candidates_.push_back(entry);
  std::sort(candidates_.begin(), candidates_.end());
  candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
}

std::string_view LineRewriter::Rewrite(std::string_view line) {
  if (!rules_.no_entries()) found_.Scan(line);
  return RewriteScanned(line);
}

std::string_view LineRewriter::RewriteScanned(std::string_view line) {
  const std::string_view text = RewriteScannedUnwatched(line);
  // A changed line is in one of the buffers, never in the caller's bytes.
  if (watcher_ != nullptr && text.data() != line.data()) watcher_->OnRewritten(line, text);
  return text;
}

std::string_view LineRewriter::RewriteScannedUnwatched(std::string_view line) {
  std::string_view text = line;
  current_buffer_ = -1;
  if (asm_switch_file_ && FindIgnoringCase(line, 0, kAsmSwitch) != kNotFound) {
    std::string& target = buffers_[0];
    target.assign(line);
    target.insert(target.find('{') + 1, 1, '.');
    current_buffer_ = 0;
    text = target;
    if (!rules_.no_entries()) found_.Scan(text);
  }
  if (rules_.no_entries()) return text;

  // Every entry updates the mode before its search, but on an unchanged line
  // the update of the first gives what all the others give.
  UpdateMode(FoundRoles());
  if (!FoundAnyName()) return text;
  CollectCandidates(0);
  std::size_t next = 0;
  while (next < candidates_.size()) {
    const auto index = static_cast<std::size_t>(candidates_[next++]);
    const RewriteRules::Entry& entry = rules_.entry(index);
    const bool header = header_mode_;
    const int id = rules_.SearchId(entry, header);
    if (id < 0 || !found_.Found(id)) continue;
    if (!PrefixOccurrences(&text, rules_.LoweredName(entry, header), rules_.Replacement(entry, header))) continue;
    if (index + 1 == rules_.entry_count()) break;
    if (rules_.NeedsRescan(entry, header, WordsOf(FoundRoles()))) {
      // The next entry's mode update sees the changed line.
      found_.Scan(text);
      UpdateMode(FoundRoles());
      CollectCandidates(index + 1);
      next = 0;
    }
  }
  return text;
}

bool LineRewriter::RewriteFromHits(std::string_view line, const LineHits& hits, LineSink& out) {
  // Lines with many hits go the general way, which walks them once; with
  // fewer hits than the cap no entry can reach it here.
  constexpr std::size_t kMostHits = 64;
  static_assert(kMostHits < kMaxOccurrence);
  // With an empty prefix nothing is split; the general way serves.
  if (hits.count > kMostHits || rules_.prefix().empty()) return false;
  // The mode update of the first entry, which all later ones repeat while
  // no keyword is made or broken.
  const bool header = ModeAfter(header_mode_, hits.roles);
  if (!CollectInsertions(hits, header)) return false;
  header_mode_ = header;
  if (insertions_.empty()) {
    out.Put(line);
    return true;
  }
  const bool apart = KeepUnsplitInsertions(header);
  // The line with each inserted name in the entry's letter case, unless the
  // replacements, each the prefix and the name as the entry spells it, say
  // that already.
  const std::string_view source = apart ? line : SpellNames(line, header);
  // In place order.
  std::sort(insertions_.begin(), insertions_.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
  PutWithPrefixes(line, source, apart, header, out);
  return true;
}

bool LineRewriter::CollectInsertions(const LineHits& hits, bool header) {
  // The occurrences of the names that the entries search in this mode; each
  // entry that acts must leave everything else where it was, and its own
  // occurrences apart.
  const unsigned mode_name = header ? kHeaderName : kBodyName;
  RewriteRules::RescanSet rescan = 0;
  insertions_.clear();
  for (std::size_t i = 0; i < hits.count; ++i) {
    const PatternAutomaton::Hit& hit = hits.first[i];
    const std::size_t index = hit.output();
    if ((rules_.OutputRoles(index) & mode_name) == 0) continue;
    rescan |= rules_.OutputRescan(index, header);
    const std::size_t hit_end = hit.offset() - hits.line_offset + 1;
    for (const RewriteRules::NameEnd& name : rules_.NamesEndingAt(index, header))
      insertions_.push_back(Place{hit_end - name.length, static_cast<std::size_t>(name.entry)});
  }
  return (rescan & RewriteRules::kAnyRescan) == 0 && (rescan & WordsOf(hits.roles)) == 0;
}

std::size_t LineRewriter::NameSize(const Place& place, bool header) const {
  const RewriteRules::Entry& entry = rules_.entry(place.entry);
  return header ? entry.header_size : entry.body_size;
}

bool LineRewriter::KeepUnsplitInsertions(bool header) {
  // In list order and then in line order: each entry in turn prefixes its
  // occurrences that earlier insertions have not split (its own occurrences
  // lie apart). Nothing else moves in the lowered line, so the k-th
  // occurrence it finds is the k-th of these.
  std::sort(insertions_.begin(), insertions_.end(),
            [](const Place& a, const Place& b) { return a.entry != b.entry ? a.entry < b.entry : a.at < b.at; });
  std::size_t kept = 0;
  bool apart = true;  // whether no two kept names share a byte
  for (std::size_t i = 0; i < insertions_.size(); ++i) {
    const Place place = insertions_[i];
    const std::size_t size = NameSize(place, header);
    bool split = false;
    bool shares = false;
    for (std::size_t j = 0; j < kept && !split; ++j) {
      split = insertions_[j].at > place.at && insertions_[j].at < place.at + size;
      shares = shares || (insertions_[j].at < place.at + size && place.at < insertions_[j].at + NameSize(insertions_[j], header));
    }
    if (split) continue;
    apart = apart && !shares;
    insertions_[kept++] = place;
  }
  insertions_.resize(kept);
  return apart;
}

std::string_view LineRewriter::SpellNames(std::string_view line, bool header) {
  // Later entries over earlier ones, as their replacements come later.
  std::string& cased = buffers_[0];
  cased.assign(line);
  for (const Place& insertion : insertions_) {
    const std::string_view name = rules_.Replacement(rules_.entry(insertion.entry), header).substr(rules_.prefix().size());
    std::memcpy(cased.data() + insertion.at, name.data(), name.size());
  }
  return cased;
}

void LineRewriter::PutWithPrefixes(std::string_view line, std::string_view source, bool apart, bool header,
                                   LineSink& out) {
  const std::string_view prefix = rules_.prefix();
  const std::size_t size = line.size() + insertions_.size() * prefix.size();
  // A line too long for the output's room is built apart, then put whole.
  const bool in_room = size <= LineSink::kMostRoom;
  char* to = nullptr;
  if (in_room) {
    to = out.ReserveLine(size);
    if (to == nullptr) return;  // the sink takes nothing more
  } else {
    buffers_[1].resize(size);
    to = buffers_[1].data();
  }
  const char* const start = to;
  std::size_t copied = 0;
  for (const Place& insertion : insertions_) {
    std::memcpy(to, source.data() + copied, insertion.at - copied);
    to += insertion.at - copied;
    if (apart) {
      // The prefix and the name as the entry spells it, in one.
      const std::string_view replacement = rules_.Replacement(rules_.entry(insertion.entry), header);
      std::memcpy(to, replacement.data(), replacement.size());
      to += replacement.size();
      copied = insertion.at + replacement.size() - prefix.size();
    } else {
      std::memcpy(to, prefix.data(), prefix.size());
      to += prefix.size();
      copied = insertion.at;
    }
  }
  std::memcpy(to, source.data() + copied, line.size() - copied);
  if (!in_room) out.Put(std::string_view(start, size));
  if (watcher_ != nullptr) watcher_->OnPrefixes(line, std::string_view(start, size), insertions_);
}

namespace {

// The loop "prefix the k-th occurrence, k = 1, 2, ... 255" over the line
// T = out + text[taken..]: the bytes before `taken` have been copied into
// `out` (and edited there), the rest of `text` is still to come. A
// replacement at q leaves T lowered as it was with the lowered prefix
// inserted at q, so the occurrences that end at or before q stay where they
// are, and every other one is looked for again from q - size + 1 on.
class OccurrenceLoop {
 public:
  OccurrenceLoop(std::string& out, std::string_view text, std::string_view lowered_name,
                 std::vector<std::size_t>& occurrences)
      : out_(out), text_(text), name_(lowered_name), occurrences_(occurrences) {
    occurrences_.clear();
  }

  // Counts occurrences on from the frontier until there are `k` of them;
  // false when there are fewer.
  bool CountTo(std::size_t k) {
    while (occurrences_.size() < k) {
      const std::size_t found = FindFrom(frontier_);
      if (found == kNotFound) return false;
      occurrences_.push_back(found);
      frontier_ = found + 1;
    }
    return true;
  }

  // Replaces the k-th occurrence, counted already.
  void Replace(std::size_t k, std::string_view replacement) {
    const std::size_t size = name_.size();
    const std::size_t q = occurrences_[k - 1];
    if (out_.size() < q + size) {
      const std::size_t more = q + size - out_.size();
      out_.append(text_.substr(taken_, more));
      taken_ += more;
    }
    out_.replace(q, size, replacement);
    const std::size_t cut = q + 1 > size ? q + 1 - size : 0;
    while (!occurrences_.empty() && occurrences_.back() >= cut) occurrences_.pop_back();
    frontier_ = cut;
  }

  // T whole in `out`.
  void Finish() { out_.append(text_.substr(taken_)); }

 private:
  char ByteAt(std::size_t i) const { return i < out_.size() ? out_[i] : text_[taken_ + (i - out_.size())]; }

  // The first occurrence in T that starts at or after `from`.
  std::size_t FindFrom(std::size_t from) const {
    const std::size_t size = name_.size();
    const std::size_t copied = out_.size();
    if (from < copied) {
      const std::size_t inside = FindIgnoringCase(out_, from, name_);
      if (inside != kNotFound) return inside;
      // Those that start in `out` and end in the rest.
      const std::size_t total = copied + (text_.size() - taken_);
      for (std::size_t start = std::max(from, copied + 1 > size ? copied + 1 - size : 0); start < copied; ++start) {
        if (start + size > total) break;
        std::size_t j = 0;
        while (j < size && LowerAscii(ByteAt(start + j)) == name_[j]) ++j;
        if (j == size) return start;
      }
    }
    const std::size_t in_rest = FindIgnoringCase(text_.substr(taken_), std::max(from, copied) - copied, name_);
    return in_rest == kNotFound ? kNotFound : copied + in_rest;
  }

  std::string& out_;
  const std::string_view text_;
  const std::string_view name_;
  std::size_t taken_ = 0;
  // Starts of the occurrences in T, in order: all those that start before
  // frontier_, and no others.
  std::vector<std::size_t>& occurrences_;
  std::size_t frontier_ = 0;
};

}  // namespace

bool LineRewriter::PrefixOccurrences(std::string_view* current, std::string_view lowered_name,
                                     std::string_view replacement) {
  const std::string_view text = *current;
  const int target = current_buffer_ == 0 ? 1 : 0;
  std::string& out = buffers_[target];
  out.clear();
  out.reserve(text.size() + kMaxOccurrence * rules_.prefix().size());
  OccurrenceLoop loop(out, text, lowered_name, occurrences_);
  std::size_t k = 1;
  for (; k <= kMaxOccurrence && loop.CountTo(k); ++k) loop.Replace(k, replacement);
  if (k == 1) return false;
  loop.Finish();
  current_buffer_ = target;
  *current = out;
  return true;
}

}  // namespace vandrel
