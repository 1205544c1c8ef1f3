// What the rewriting tells, as it goes, of each line it changes: for the
// report of `vandrel --check` and the warning of a run. Lines it leaves
// alone cost nothing here, and a line built from its hits is told with the
// places of its prefixes, which need not be found again in its bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vandrel {

// A prefix put in before the name at `at` of a line as read, for the entry
// `entry` of the rename list.
struct PrefixPlace {
  std::size_t at;
  std::size_t entry;  // as wide as `at`: the two are copied together
};

class RewriteWatcher {
 public:
  // `before`, a view of the file's bytes, became `after`: the prefix put in
  // before each of `places` (in line order; a place comes again for each
  // further prefix put in there) and the names there spelt as their entries
  // spell them. The changed line is the last of both; before it both may
  // hold the same whole lines, each ending in CR LF, which did not change.
  virtual void OnPrefixes(std::string_view before, std::string_view after, std::span<const PrefixPlace> places) = 0;
  // `before`, a line of the file's bytes, became `after` the general way,
  // which keeps no places.
  virtual void OnRewritten(std::string_view before, std::string_view after) = 0;

 protected:
  ~RewriteWatcher() = default;
};

}  // namespace vandrel
