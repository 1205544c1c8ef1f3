#include "rewrite/line_changes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "base/ascii.h"

namespace vandrel {

namespace {

// Whether `text` starts with `lowered` (which holds no upper-case letter),
// ignoring letter case.
bool StartsWithLowered(std::string_view text, std::string_view lowered) {
  if (text.size() < lowered.size()) return false;
  for (std::size_t i = 0; i < lowered.size(); ++i)
    if (LowerAscii(text[i]) != lowered[i]) return false;
  return true;
}

// A byte that goes on an identifier of Pascal: a name that touches one is
// part of a longer word.
bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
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

// Whether the replacement before the name at `at` of `before` lies inside
// a longer word, `previous` being the byte before it as written (the
// prefix's last byte for a second prefix at one place). After the name
// only a name of the header form can touch a word. Where the names leave
// equal bytes to be passed over, the name is the longest one there unless
// the word that starts there is a name itself.
bool InsideWord(const RenameNames& names, std::string_view before, std::size_t at, char previous) {
  if (IsWordByte(previous)) return true;
  if (names.skips_equal_bytes()) {
    std::size_t word = at;
    while (word < before.size() && IsWordByte(before[word])) ++word;
    if (names.IsName(before.substr(at, word - at))) return false;
  }
  const std::size_t size = names.LongestNameAt(before.substr(at));
  return !RenameNames::IsBodyName(before.substr(at), size) && at + size < before.size() &&
         IsWordByte(before[at + size]);
}

// InsideWord() for a prefix put in at `place`, whose entry tells where its
// header name ends. Where all names are words, a name followed by no word
// byte ends its word (a longer name would go on with a word byte, or it is
// the body name, with its "."), so that only a name that goes on into a
// longer word needs the look at the other names.
bool PlaceInsideWord(const RenameNames& names, std::string_view before, const PrefixPlace& place, char previous) {
  if (IsWordByte(previous)) return true;
  const std::optional<std::size_t> header_size = names.HeaderSize(place.entry);
  if (names.words_only() && header_size &&
      (place.at + *header_size >= before.size() || !IsWordByte(before[place.at + *header_size])))
    return false;
  return InsideWord(names, before, place.at, previous);
}

// The byte before a replacement at `at` of `before`, as written: a second
// prefix at the place of the one before went in behind it.
char PreviousByte(const RenameNames& names, std::string_view before, std::size_t at, std::size_t last_at) {
  return at == last_at ? names.prefix_lowered().back() : (at > 0 ? before[at - 1] : ' ');
}

// Whether `after` starts with the prefix where a name follows, in the line
// as read (`before` from there on) and, perhaps after more prefixes put in
// at the same place, in the line as written.
bool NameAfterPrefix(const RenameNames& names, std::string_view before, std::string_view after) {
  const std::string& prefix = names.prefix_lowered();
  if (prefix.empty() || !StartsWithLowered(after, prefix)) return false;
  const std::size_t size = names.LongestNameAt(before);
  const std::string_view rest = after.substr(prefix.size());
  return size > 0 &&
         (EqualIgnoringAsciiCase(rest.substr(0, size), before.substr(0, size)) || StartsWithLowered(rest, prefix));
}

// At most `most` bytes of a line, for a tally that keeps the first.
std::string_view Kept(std::string_view line, std::size_t most) { return line.substr(0, std::min(line.size(), most)); }

}  // namespace

namespace {

constexpr std::uint64_t kFnvStart = 14695981039346656037u;
constexpr std::uint64_t kFnvFactor = 1099511628211u;

// Lowers `size` bytes of `text` into `lowered` and returns their FNV-1a hash.
std::uint64_t LowerAndHash(const char* text, std::size_t size, char* lowered) {
  std::uint64_t hash = kFnvStart;
  for (std::size_t k = 0; k < size; ++k) {
    lowered[k] = LowerAscii(text[k]);
    hash = (hash ^ static_cast<unsigned char>(lowered[k])) * kFnvFactor;
  }
  return hash;
}

// Room on the stack for a short name, else in `long_room`.
char* RoomFor(std::size_t size, char* room, std::size_t room_size, std::string* long_room) {
  if (size <= room_size) return room;
  long_room->resize(size);
  return long_room->data();
}

}  // namespace

RenameNames::RenameNames(std::string_view prefix, const std::vector<std::string>& rename_entries)
    : prefix_(LowerAscii(prefix)) {
  std::unordered_set<std::string> distinct;
  for (const std::string& entry : rename_entries) {
    const std::size_t dot = entry.find('.');
    header_sizes_.push_back(dot == std::string::npos ? entry.size() : dot);
    const std::size_t header_size = header_sizes_.back();
    words_only_ = words_only_ && std::all_of(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(header_size), IsWordByte);
    const std::string header = LowerAscii(std::string_view(entry).substr(0, dot));
    if (!header.empty()) distinct.insert(header);
    if (dot != std::string::npos) distinct.insert(LowerAscii(std::string_view(entry).substr(0, dot + 1)));
  }
  stored_.assign(distinct.begin(), distinct.end());
  std::size_t slots = 16;
  while (slots < 2 * stored_.size()) slots *= 2;
  table_.assign(slots, 0);
  std::string room;
  for (std::size_t i = 0; i < stored_.size(); ++i) {
    const std::string& name = stored_[i];
    room.resize(name.size());
    const std::uint64_t hash = LowerAndHash(name.data(), name.size(), room.data());
    hashes_.push_back(hash);
    std::size_t slot = hash & (slots - 1);
    while (table_[slot] != 0) slot = (slot + 1) & (slots - 1);
    table_[slot] = static_cast<std::uint32_t>(i + 1);
    sizes_by_first_[static_cast<unsigned char>(name[0])].push_back(name.size());
    size_bits_by_first_[static_cast<unsigned char>(name[0])] |= std::uint64_t{1} << (name.size() < 64 ? name.size() : 0);
  }
  for (std::vector<std::size_t>& sizes : sizes_by_first_) {
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  }
  skips_equal_bytes_ = !prefix_.empty() && sizes_by_first_[static_cast<unsigned char>(prefix_[0])].empty();
}

long long RenameNames::Find(const char* lowered, std::size_t size, std::uint64_t hash) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = hash & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t i = table_[slot] - 1;
    if (hashes_[i] == hash && stored_[i].size() == size && std::memcmp(stored_[i].data(), lowered, size) == 0)
      return static_cast<long long>(i);
  }
  return -1;
}

bool RenameNames::IsName(std::string_view text) const {
  // Most words asked about have no name of their first byte and size: they
  // need no hash.
  if (text.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(LowerAscii(text[0]));
  const std::uint64_t bits = size_bits_by_first_[first];
  if (text.size() < 64) {
    if (((bits >> text.size()) & 1) == 0) return false;
  } else {
    const std::vector<std::size_t>& sizes = sizes_by_first_[first];
    if ((bits & 1) == 0 || std::find(sizes.begin(), sizes.end(), text.size()) == sizes.end()) return false;
  }
  char room[64] = {};  // filled before it is read; zeroed so that no compiler doubts it
  std::string long_room;
  char* lowered = RoomFor(text.size(), room, sizeof room, &long_room);
  const std::uint64_t hash = LowerAndHash(text.data(), text.size(), lowered);
  return Find(lowered, text.size(), hash) >= 0;
}

std::size_t RenameNames::LongestNameAt(std::string_view text) const {
  if (text.empty()) return 0;
  const std::vector<std::size_t>& sizes = sizes_by_first_[static_cast<unsigned char>(LowerAscii(text[0]))];
  const auto fits = std::find_if(sizes.begin(), sizes.end(), [&](std::size_t size) { return size <= text.size(); });
  if (fits == sizes.end()) return 0;
  // The start of `text` lowered and hashed once, as far as the longest name
  // that fits; the hash of every shorter start is a step of the same pass.
  const std::size_t most = *fits;
  constexpr std::size_t kShort = 64;
  char room[kShort];
  std::uint64_t hash_room[kShort + 1];
  std::string long_room;
  std::vector<std::uint64_t> long_hashes;
  char* lowered = RoomFor(most, room, kShort, &long_room);
  std::uint64_t* hashes = hash_room;
  if (most > kShort) {
    long_hashes.resize(most + 1);
    hashes = long_hashes.data();
  }
  hashes[0] = kFnvStart;
  for (std::size_t k = 0; k < most; ++k) {
    lowered[k] = LowerAscii(text[k]);
    hashes[k + 1] = (hashes[k] ^ static_cast<unsigned char>(lowered[k])) * kFnvFactor;
  }
  for (auto size = fits; size != sizes.end(); ++size)
    if (Find(lowered, *size, hashes[*size]) >= 0) return *size;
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
    // Where bytes were passed over, a prefix that stands where the line as
    // read has a byte other than the prefix's first went in there: nothing
    // else makes the lines differ at a place where no prefix can stand in
    // the line as read. Then the name matters only when the byte before it
    // leaves the question open: the word that starts there is the name
    // itself, or the name is part of it.
    const bool passed_over = names.skips_equal_bytes() && i < before.size() &&
                             LowerAscii(before[i]) != prefix[0] && StartsWithLowered(after.substr(j), prefix);
    if (passed_over || NameAfterPrefix(names, before.substr(i), after.substr(j))) {
      found->push_back(Replacement{i, j, InsideWord(names, before, i, PreviousByte(names, before, i, last_at))});
      last_at = i;
      j += p;
      continue;
    }
    if (i < before.size() && LowerAscii(before[i]) == LowerAscii(after[j])) {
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

void ChangeWatcher::OnPrefixes(std::string_view before, std::string_view after, std::span<const PrefixPlace> places) {
  // The replacements are read in `before` as it is: the lines that may come
  // before the changed one end in CR LF, which no word goes over.
  const std::size_t p = names_.prefix_lowered().size();
  found_.clear();
  bool inside = false;
  std::size_t last_at = std::string_view::npos;
  for (std::size_t k = 0; k < places.size(); ++k) {
    Replacement replacement;
    replacement.before_at = places[k].at;
    replacement.after_at = places[k].at + k * p;
    replacement.inside_word = PlaceInsideWord(names_, before, places[k], PreviousByte(names_, before, places[k].at, last_at));
    inside = inside || replacement.inside_word;
    last_at = places[k].at;
    found_.push_back(replacement);
  }
  if (!inside && told_ == Told::kLinesInsideWords) return;
  // The changed line starts after the last line end before its first
  // prefix; the lines before it are the same in both.
  std::size_t line_at = places.front().at;
  while (line_at > 0 && before[line_at - 1] != '\n') --line_at;
  for (Replacement& replacement : found_) {
    replacement.before_at -= line_at;
    replacement.after_at -= line_at;
  }
  OnChanged({static_cast<std::size_t>(before.data() - source_.data()) + line_at, before.substr(line_at),
             after.substr(line_at), found_, true});
}

void ChangeWatcher::OnRewritten(std::string_view before, std::string_view after) {
  // Most changed lines have no replacement inside a longer word, and the
  // line as written alone tells so.
  if (told_ == Told::kLinesInsideWords && !MayBeInsideWords(names_, after)) return;
  const bool located = FindReplacements(names_, before, after, &found_);
  OnChanged({static_cast<std::size_t>(before.data() - source_.data()), before, after, found_, located});
}

std::size_t ChangeWatcher::LineNumberAt(std::string_view source, std::size_t source_at) {
  std::size_t number = 1;
  for (std::size_t i = 0; i < source_at && i < source.size(); ++i) {
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 >= source.size() || source[i + 1] != '\n'))) ++number;
  }
  return number;
}

bool MayBeInsideWords(const RenameNames& names, std::string_view after) {
  const std::string& prefix = names.prefix_lowered();
  if (prefix.empty()) return true;
  const char lower = prefix[0];
  const char upper = (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - ('a' - 'A')) : lower;
  // The next place of each spelling of the prefix's first byte, found once
  // and again only when passed.
  auto next = [&](char c, std::size_t from) {
    const void* at = from < after.size() ? std::memchr(after.data() + from, c, after.size() - from) : nullptr;
    return at == nullptr ? after.size() : static_cast<std::size_t>(static_cast<const char*>(at) - after.data());
  };
  std::size_t next_lower = next(lower, 0);
  std::size_t next_upper = upper == lower ? after.size() : next(upper, 0);
  for (;;) {
    const std::size_t j = std::min(next_lower, next_upper);
    if (j >= after.size()) return false;
    if (j == next_lower) next_lower = next(lower, j + 1);
    if (j == next_upper) next_upper = next(upper, j + 1);
    if (!StartsWithLowered(after.substr(j), prefix)) continue;
    if (j > 0 && IsWordByte(after[j - 1])) return true;
    std::size_t end = j + prefix.size();
    while (end < after.size() && IsWordByte(after[end])) ++end;
    if (!names.IsName(after.substr(j + prefix.size(), end - j - prefix.size()))) return true;
  }
}

void InsideWordCounter::OnChanged(const ChangedLine& line) {
  for (const Replacement& replacement : line.replacements) {
    if (!replacement.inside_word) continue;
    if (tally_->count++ == 0) {
      tally_->line = LineNumberAt(source(), line.source_at);
      tally_->before.assign(Kept(line.before, InsideWordTally::kMostKept));
      tally_->after.assign(Kept(line.after, InsideWordTally::kMostKept));
    }
  }
}

}  // namespace vandrel
