#include "rewrite/text_search.h"

namespace vandrel {

std::string LowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = LowerAscii(c);
  return lowered;
}

std::size_t PosOf(std::string_view needle, std::string_view text) {
  if (needle.empty()) return 0;
  std::size_t found = text.find(needle);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::size_t NthPos(std::string_view needle, std::string_view text, long long n) {
  if (n < 1 || needle.empty()) return 0;
  // Each later search starts one byte after the start of the previous find.
  std::size_t from = 0;
  for (long long k = 0; k < n; ++k) {
    std::size_t found = text.find(needle, from);
    if (found == std::string_view::npos) return 0;
    from = found + 1;
  }
  return from;
}

}  // namespace vandrel
