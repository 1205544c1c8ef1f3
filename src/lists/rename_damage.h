// What renaming one unit alone does inside longer words of the library's
// sources, found by the rewriting itself (what `vandrel --check` shows):
// for the choice of the renames and the reasons and warnings that go with
// it.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrel {

// A source by its listed name, and its bytes.
using NamedSource = std::pair<std::string, std::string_view>;

// How many replacements fall inside longer words, the first of them
// (file, line), and the words they change (the names of the library, its
// symbols), the first few of them as "old becomes new".
struct Damage {
  static constexpr std::size_t kWordsShown = 3;
  std::size_t count = 0;
  std::string where;
  std::set<std::string> words;     // lowered, as read
  std::vector<std::string> shown;  // "TKOLRichEdit becomes TKOLkolrichedit"
};

// What renaming `file` alone with `prefix` does in `sources`.
Damage DamageOfRenaming(const std::string& file, const std::vector<NamedSource>& sources, std::string_view prefix);

// The sources where renaming each of `files` alone could put the prefix
// inside a longer word (indexes into `sources`, in order), found in one
// pass over each source for all of them: those where the file's name (up
// to its first ".") touches a letter, digit or "_" before or after it.
// Elsewhere every replacement stands at the start of a word and ends with
// it, so only these need the rewriting's own look. A name that is not a
// word itself, or that starts with the prefix, is looked at in every
// source.
std::vector<std::vector<std::size_t>> SourcesToLookAt(const std::vector<std::string>& files,
                                                      const std::vector<NamedSource>& sources,
                                                      std::string_view prefix);

}  // namespace vandrel
