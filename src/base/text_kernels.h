// The word-at-a-time searches over bytes that the line lists and the
// rewriting run over every byte they read. Each gives what the plain loop
// beside its description gives; on a little-endian machine it looks at
// eight bytes a step, and the rest (the ends, other machines) goes the
// plain way.
#pragma once

#include <cstddef>
#include <string_view>

namespace vandrel {

constexpr std::size_t kNotFound = std::string_view::npos;

// The position of the first CR or LF at or after `from`, or bytes.size().
std::size_t FindLineEnd(std::string_view bytes, std::size_t from);

// FindLineEnd() for bytes whose line ends are all CR LF (AllLinesEndInCrLf)
// from a place that holds no LF: there the first CR comes first. The
// system's search for one byte serves, which is quicker for short lines.
std::size_t FindCrLfLineEnd(std::string_view bytes, std::size_t from);

// The start of the line that holds position `at`: one past the last CR or
// LF before `at`, but not before `lowest` (itself a line start).
std::size_t LineStart(std::string_view bytes, std::size_t at, std::size_t lowest);

// Whether every line end in `bytes` is CR LF and the bytes end with one (or
// are empty): byte i is CR exactly when byte i + 1 is LF, the first byte is
// no LF and the last is one.
bool AllLinesEndInCrLf(std::string_view bytes);

// The first position at or after `from` where `lowered` occurs in `text`
// with "A".."Z" taken as "a".."z", or kNotFound. `lowered` is not empty and
// holds no upper-case letter.
std::size_t FindIgnoringCase(std::string_view text, std::size_t from, std::string_view lowered);

}  // namespace vandrel
