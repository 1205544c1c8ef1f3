#include "rewrite/line_changes.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/text_kernels.h"

namespace vandrel {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

// Whether `text` starts with `lowered` (which holds no upper-case letter),
// ignoring letter case.
bool StartsWithLowered(std::string_view text, std::string_view lowered) {
  if (text.size() < lowered.size()) return false;
  for (std::size_t i = 0; i < lowered.size(); ++i)
    if (Lower(text[i]) != lowered[i]) return false;
  return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// A byte that goes on an identifier of Pascal: a name that touches one is
// part of a longer word.
bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool LiesIn(std::string_view text, std::string_view within) {
  // Compared as addresses through std::less, which orders any pointers.
  std::less<const char*> before;
  return !text.empty() && !before(text.data(), within.data()) &&
         !before(within.data() + within.size(), text.data() + text.size());
}

// How many bytes at the starts of `a` and `b` are equal.
std::size_t EqualStart(std::string_view a, std::string_view b) {
  const std::size_t size = std::min(a.size(), b.size());
  constexpr std::size_t kBlock = 64;
  std::size_t k = 0;
  while (k + kBlock <= size && std::memcmp(a.data() + k, b.data() + k, kBlock) == 0) k += kBlock;
  while (k < size && a[k] == b[k]) ++k;
  return k;
}

// At most `most` bytes of a line, for a tally that keeps the first.
std::string_view Kept(std::string_view line, std::size_t most) { return line.substr(0, std::min(line.size(), most)); }

}  // namespace

RenameNames::RenameNames(std::string_view prefix, const std::vector<std::string>& rename_entries)
    : prefix_(Lowered(prefix)) {
  for (const std::string& entry : rename_entries) {
    const std::size_t dot = entry.find('.');
    const std::string header = Lowered(std::string_view(entry).substr(0, dot));
    if (!header.empty()) names_.insert(header);
    if (dot != std::string::npos) names_.insert(Lowered(std::string_view(entry).substr(0, dot + 1)));
  }
  for (const std::string& name : names_) sizes_.push_back(name.size());
  std::sort(sizes_.begin(), sizes_.end(), std::greater<>());
  skips_equal_bytes_ = !prefix_.empty() && std::none_of(names_.begin(), names_.end(), [this](const std::string& name) {
    return name[0] == prefix_[0];
  });
  sizes_.erase(std::unique(sizes_.begin(), sizes_.end()), sizes_.end());
}

std::size_t RenameNames::LongestNameAt(std::string_view text) const {
  std::string candidate;
  for (std::size_t size : sizes_) {
    if (size > text.size()) continue;
    candidate.assign(text.substr(0, size));
    for (char& c : candidate) c = Lower(c);
    if (names_.count(candidate) != 0) return size;
  }
  return 0;
}

bool FindReplacements(const RenameNames& names, std::string_view before, std::string_view after,
                      std::vector<Replacement>* found) {
  found->clear();
  const std::string& prefix = names.prefix_lowered();
  const std::size_t p = prefix.size();
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t last_at = std::string_view::npos;  // where the last prefix went in, in `before`
  bool dot_taken = false;
  while (j < after.size()) {
    if (names.skips_equal_bytes()) {
      // Bytes equal as they are: no prefix went in there, as none of the
      // names starts with the prefix's first byte.
      const std::size_t equal = EqualStart(before.substr(i), after.substr(j));
      i += equal;
      j += equal;
      if (j == after.size()) break;
    }
    // A prefix where a name follows, in the line as read and (perhaps after
    // more prefixes put in at the same place) in the line as written.
    if (p > 0 && StartsWithLowered(after.substr(j), prefix)) {
      const std::size_t size = names.LongestNameAt(before.substr(i));
      const std::string_view rest = after.substr(j + p);
      if (size > 0 && (SameIgnoringCase(rest.substr(0, size), before.substr(i, size)) ||
                       StartsWithLowered(rest, prefix))) {
        Replacement replacement;
        replacement.before_at = i;
        replacement.after_at = j;
        // A second prefix at the same place went in after the first one,
        // behind it.
        const char previous = i == last_at ? prefix.back() : (i > 0 ? before[i - 1] : ' ');
        replacement.inside_word = IsWordByte(previous) || (!RenameNames::IsBodyName(before.substr(i), size) &&
                                                            i + size < before.size() && IsWordByte(before[i + size]));
        last_at = i;
        found->push_back(replacement);
        j += p;
        continue;
      }
    }
    if (i < before.size() && Lower(before[i]) == Lower(after[j])) {
      ++i;
      ++j;
      continue;
    }
    // The assembler switch's ".".
    if (!dot_taken && after[j] == '.') {
      dot_taken = true;
      ++j;
      continue;
    }
    found->clear();
    return false;
  }
  if (i != before.size()) {
    found->clear();
    return false;
  }
  return true;
}

void ChangeWatcher::Put(std::string_view line) {
  PairPending();
  if (inner_ != nullptr) inner_->Put(line);
  Pair(line, false);
}

char* ChangeWatcher::PutRoom(std::size_t size) {
  PairPending();
  char* room = nullptr;
  if (inner_ != nullptr) {
    room = inner_->PutRoom(size);
  } else {
    room_.resize(size);
    room = room_.data();
  }
  pending_ = room;
  pending_size_ = size;
  return room;
}

void ChangeWatcher::PutLines(std::string_view lines) {
  PairPending();
  if (inner_ != nullptr) inner_->PutLines(lines);
  Pair(lines, true);
}

void ChangeWatcher::Finish() { PairPending(); }

void ChangeWatcher::PairPending() {
  if (pending_ == nullptr) return;
  const std::string_view text(pending_, pending_size_);
  pending_ = nullptr;
  Pair(text, false);
}

void ChangeWatcher::Pair(std::string_view text, bool ended) {
  auto skip_line_end = [this] {
    if (position_ >= source_.size()) return;
    if (source_[position_] == '\r' && position_ + 1 < source_.size() && source_[position_ + 1] == '\n') ++position_;
    ++position_;
  };
  if (LiesIn(text, source_)) {
    // Handed on from the source itself: unchanged.
    position_ = static_cast<std::size_t>(text.data() + text.size() - source_.data());
    if (!ended) skip_line_end();
    return;
  }
  std::size_t start = 0;
  while (start < text.size() || (!ended && start == text.size())) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::size_t line_at = std::min(position_, source_.size());
    const std::size_t line_end = FindLineEnd(source_, line_at);
    position_ = line_end;
    skip_line_end();
    const std::string_view source_line = source_.substr(line_at, line_end - line_at);
    if (source_line != line) OnChanged({line_at, source_line, line});
    if (end == text.size()) break;
    start = end + 2;
  }
}

std::size_t ChangeWatcher::LineNumberAt(std::string_view source, std::size_t source_at) {
  std::size_t number = 1;
  for (std::size_t i = 0; i < source_at && i < source.size(); ++i) {
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 >= source.size() || source[i + 1] != '\n'))) ++number;
  }
  return number;
}

void InsideWordCounter::OnChanged(const ChangedLine& line) {
  FindReplacements(names_, line.before, line.after, &found_);
  for (const Replacement& replacement : found_) {
    if (!replacement.inside_word) continue;
    if (tally_->count++ == 0) {
      tally_->line = LineNumberAt(source(), line.source_at);
      tally_->before.assign(Kept(line.before, InsideWordTally::kMostKept));
      tally_->after.assign(Kept(line.after, InsideWordTally::kMostKept));
    }
  }
}

}  // namespace vandrel
