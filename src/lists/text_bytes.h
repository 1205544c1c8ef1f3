// How the reader of the lists tells the bytes of a text: the bytes of an
// identifier and of a word, and the blanks around a directive's argument
// or a line of the compiler's output. ASCII alone: a byte of 128 and up is
// none of these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

constexpr bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// A byte that goes on an identifier, "." included, so that a dotted unit
// name ("Dotted.Name") is one.
constexpr bool IsIdentifierByte(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '.'; }
// A byte of a word: what a renamed name next to it would fall inside.
constexpr bool IsWordByte(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `text` without the blanks at either end.
inline std::string Trimmed(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

}  // namespace vandrel
