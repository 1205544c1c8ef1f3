#include "rewrite/line_rewriter.h"

#include <algorithm>
#include <cstring>

#include "rewrite/text_search.h"

namespace vandrel {

namespace {

constexpr std::string_view kAsmSwitchFile = "delphidef.inc";
constexpr std::string_view kAsmSwitch = "{$define asm_version}";
constexpr std::string_view kModeOnWords[] = {"uses", "unit "};
constexpr std::string_view kModeOffWords[] = {"var", "const", "resourcestring", "begin", "end of uses"};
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
std::string_view HeaderName(std::string_view entry) {
  std::size_t dot = entry.find('.');
  return dot == std::string_view::npos ? entry : entry.substr(0, dot);
}

std::string_view BodyName(std::string_view entry) {
  std::size_t dot = entry.find('.');
  return dot == std::string_view::npos ? std::string_view() : entry.substr(0, dot + 1);
}

}  // namespace

LineRewriter::LineRewriter(std::string_view prefix, std::string_view file_name,
                           const std::vector<std::string>& rename_list)
    : prefix_size_(prefix.size()), asm_switch_file_(LowerAscii(file_name) == kAsmSwitchFile) {
  for (std::string_view word : kModeOnWords) mode_on_ids_.push_back(scanner_.Add(word));
  for (std::string_view word : kModeOffWords) mode_off_ids_.push_back(scanner_.Add(word));
  entries_.reserve(rename_list.size());
  for (const std::string& listed : rename_list) {
    Entry entry;
    const std::string_view header = HeaderName(listed);
    const std::string_view body = BodyName(listed);
    entry.header_lowered = LowerAscii(header);
    entry.body_lowered = LowerAscii(body);
    entry.header_replacement = std::string(prefix).append(header);
    entry.body_replacement = std::string(prefix).append(body);
    entry.header_id = scanner_.Add(header);
    entry.body_id = scanner_.Add(body);
    entries_.push_back(std::move(entry));
  }
  entries_by_id_.resize(static_cast<std::size_t>(scanner_.pattern_count()));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    for (int id : {entry.header_id, entry.body_id})
      if (id >= 0) entries_by_id_[static_cast<std::size_t>(id)].push_back(static_cast<int>(i));
  }
}

void LineRewriter::UpdateMode() {
  for (int id : mode_on_ids_)
    if (scanner_.Found(id)) header_mode_ = true;
  for (int id : mode_off_ids_)
    if (scanner_.Found(id)) header_mode_ = false;
}

bool LineRewriter::FoundAnyName() const {
  for (int id : scanner_.found())
    if (!entries_by_id_[static_cast<std::size_t>(id)].empty()) return true;
  return false;
}

void LineRewriter::CollectCandidates(std::size_t first) {
  candidates_.clear();
  for (int id : scanner_.found())
    for (int entry : entries_by_id_[static_cast<std::size_t>(id)])
      if (static_cast<std::size_t>(entry) >= first) candidates_.push_back(entry);
  std::sort(candidates_.begin(), candidates_.end());
  candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
}

std::string_view LineRewriter::Rewrite(std::string_view line) {
  std::string_view text = line;
  current_buffer_ = -1;
  if (asm_switch_file_ && FindIgnoringCase(line, 0, kAsmSwitch) != kNotFound) {
    std::string& target = buffers_[0];
    target.assign(line);
    target.insert(target.find('{') + 1, 1, '.');
    current_buffer_ = 0;
    text = target;
  }
  if (entries_.empty()) return text;

  // Every entry updates the mode before its search, but on an unchanged line
  // the update of the first gives what all the others give.
  scanner_.Scan(text);
  UpdateMode();
  if (!FoundAnyName()) return text;

  std::size_t first = 0;
  for (;;) {
    CollectCandidates(first);
    bool replaced = false;
    for (int index : candidates_) {
      const Entry& entry = entries_[static_cast<std::size_t>(index)];
      const int id = header_mode_ ? entry.header_id : entry.body_id;
      if (id < 0 || !scanner_.Found(id)) continue;
      // The name occurs, so at least its first occurrence gets the prefix.
      text = header_mode_ ? PrefixOccurrences(text, entry.header_lowered, entry.header_replacement)
                          : PrefixOccurrences(text, entry.body_lowered, entry.body_replacement);
      first = static_cast<std::size_t>(index) + 1;
      if (first == entries_.size()) return text;
      // The next entry's mode update sees the changed line.
      scanner_.Scan(text);
      UpdateMode();
      replaced = true;
      break;
    }
    if (!replaced) return text;
  }
}

// The loop "prefix the k-th occurrence, k = 1, 2, ... 255" over the line
// T = out + text[taken..]: the bytes before `taken` have been copied into
// `out` (and edited there), the rest of `text` is still to come. A
// replacement at q leaves T lowered as it was with the lowered prefix
// inserted at q, so the occurrences that end at or before q stay where they
// are, and every other one is looked for again from q - size + 1 on.
std::string_view LineRewriter::PrefixOccurrences(std::string_view text, std::string_view lowered_name,
                                                 std::string_view replacement) {
  const int target = current_buffer_ == 0 ? 1 : 0;
  std::string& out = buffers_[target];
  out.clear();
  out.reserve(text.size() + kMaxOccurrence * prefix_size_);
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

  for (std::size_t k = 1; k <= kMaxOccurrence && count_to(k); ++k) {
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
  out.append(text.substr(taken));
  current_buffer_ = target;
  return out;
}

}  // namespace vandrel
