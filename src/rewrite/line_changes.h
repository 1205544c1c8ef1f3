// What the rewriting did to the lines of a file, from what it tells of
// them (rewrite_watcher.h): which lines changed, where the prefix went in,
// and which of those replacements fell inside a longer word (a letter,
// digit or "_" directly before the name, or, for a name of the header form,
// directly after it). For the report of `vandrel --check` and the warning
// of a run; a line changed the general way is read afresh from its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "rewrite/rewrite_watcher.h"

namespace vandrel {

// One replacement: the prefix put before a name.
struct Replacement {
  std::size_t before_at = 0;  // where the name starts in the line as read
  std::size_t after_at = 0;   // where the inserted prefix starts in the line as written
  bool inside_word = false;
};

// The search names of a rename list, lowered, as the rewriting derives them
// from the entries: up to the first "." for the header, up to and including
// it for the body.
class RenameNames {
 public:
  RenameNames(std::string_view prefix, const std::vector<std::string>& rename_entries);

  const std::string& prefix_lowered() const { return prefix_; }
  // Whether `text` is a search name, ignoring letter case.
  bool IsName(std::string_view text) const;
  // The longest search name that `text` starts with, ignoring letter case;
  // 0 when it starts with none.
  std::size_t LongestNameAt(std::string_view text) const;
  // Whether that name has the body form (it ends in ".").
  static bool IsBodyName(std::string_view text, std::size_t size) { return size > 0 && text[size - 1] == '.'; }
  // Whether bytes that are equal as they are in both lines can be passed
  // over at once: none of the names starts with the prefix's first byte,
  // so no prefix can go in where they are.
  bool skips_equal_bytes() const { return skips_equal_bytes_; }
  // The size of the header name of entry `entry` of the rename list (up to
  // its first "."); none past the list's end.
  std::optional<std::size_t> HeaderSize(std::size_t entry) const {
    if (entry >= header_sizes_.size()) return std::nullopt;
    return header_sizes_[entry];
  }
  // The sizes of the names by their first byte (lowered), as bits: bit k
  // for a name of k < 64 bytes, bit 0 for any longer one. A word whose
  // bit is not set is no name.
  const std::array<std::uint64_t, 256>& size_bits_by_first() const { return size_bits_by_first_; }
  // Whether every name is made of letters, digits and "_" (the body names
  // with their "." at the end): then no name goes on past the end of a word
  // but by that ".".
  bool words_only() const { return words_only_; }

 private:
  // The place of the name `lowered` in stored_, or -1.
  long long Find(const char* lowered, std::size_t size, std::uint64_t hash) const;

  std::string prefix_;
  std::vector<std::string> stored_;
  // An open-addressing table of the names: index + 1 into stored_, 0 for
  // none, at the place its FNV-1a hash gives; a look-up lowers and hashes
  // in one pass, with no allocation.
  std::vector<std::uint32_t> table_;
  std::vector<std::uint64_t> hashes_;  // of stored_
  // By lowered first byte, the distinct lengths of the names that start
  // with it, longest first.
  std::vector<std::size_t> sizes_by_first_[256];
  std::array<std::uint64_t, 256> size_bits_by_first_ = {};
  bool skips_equal_bytes_ = false;
  std::vector<std::size_t> header_sizes_;  // by entry
  bool words_only_ = true;
};

// The replacements that turned `before` into `after`, in the order of the
// line: `after` is `before` with the prefix put in before names (which then
// take the letter case of their entry) and, in delphidef.inc, a "." after
// the first "{". False, with `*found` empty, when `after` cannot be read
// that way.
bool FindReplacements(const RenameNames& names, std::string_view before, std::string_view after,
                      std::vector<Replacement>* found);

// False only when no replacement that turned some line into `after` can
// lie inside a longer word: every place where the prefix stands in it has
// no letter, digit or "_" before it and a search name as the whole word
// after it. A quick look at the line as written, before FindReplacements.
bool MayBeInsideWords(const RenameNames& names, std::string_view after);

// A line that the rewriting changed, with its replacements in line order;
// `located` is false (and the replacements are none) when the line was
// changed the general way and cannot be read as FindReplacements reads it.
struct ChangedLine {
  std::size_t source_at;  // where the line starts in the source's bytes
  std::string_view before;
  std::string_view after;
  std::span<const Replacement> replacements;
  bool located;
};

// A RewriteWatcher of one file's rewriting that hands the lines it is told
// of on to OnChanged(), each line alone with its replacements: from the
// places the rewriting kept, or read from the line by FindReplacements.
// The names are those of the rename list that the rewriting's rules were
// made from.
class ChangeWatcher : public RewriteWatcher {
 public:
  // Which changed lines go to OnChanged().
  enum class Told { kEveryLine, kLinesInsideWords };

  ChangeWatcher(const RenameNames& names, std::string_view source, Told told)
      : names_(names), source_(source), told_(told) {}

  void OnPrefixes(std::string_view before, std::string_view after, std::span<const PrefixPlace> places) final;
  void OnRewritten(std::string_view before, std::string_view after) final;

  // The 1-based number of the line that starts at `source_at` in `source`.
  static std::size_t LineNumberAt(std::string_view source, std::size_t source_at);

 protected:
  ~ChangeWatcher() = default;
  std::string_view source() const { return source_; }
  virtual void OnChanged(const ChangedLine& line) = 0;

 private:
  const RenameNames& names_;
  std::string_view source_;
  Told told_;
  std::vector<Replacement> found_;
};

// The replacements inside longer words of one file: how many, and the
// first of them.
struct InsideWordTally {
  // Of the first one's lines at most so many bytes are kept: enough to show
  // them, and no copy of a line of megabytes.
  static constexpr std::size_t kMostKept = 1024;
  std::size_t count = 0;
  std::size_t line = 0;  // of the first; 0 when count is 0
  std::string before;    // its line as read, at most kMostKept bytes of it
  std::string after;     // and as written
};

// A ChangeWatcher that counts the replacements inside longer words.
class InsideWordCounter final : public ChangeWatcher {
 public:
  InsideWordCounter(const RenameNames& names, std::string_view source, InsideWordTally* tally)
      : ChangeWatcher(names, source, Told::kLinesInsideWords), tally_(tally) {}

 private:
  void OnChanged(const ChangedLine& line) override;

  InsideWordTally* tally_;
};

}  // namespace vandrel
