#include "reference/literal_rewrite.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/failure.h"

namespace vandrel::literal {

namespace {

std::string Lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

void CheckIndex(int i, const std::vector<std::string>& lines) {
  if (i < 0 || static_cast<std::size_t>(i) >= lines.size())
    Fail("EStringListError", "List index (" + std::to_string(i) + ") out of bounds");
}

}  // namespace

// Compared byte by byte.
std::size_t PosOf(std::string_view needle, std::string_view text) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < needle.size() && text[i + j] == needle[j]) ++j;
    if (j == needle.size()) return i + 1;
  }
  return 0;
}

// total = 0; repeat at most n times: p = PosOf(needle, text); total += p; if
// p is 0, stop; else remove the first p bytes of a working copy of text.
// The result is total if the last p was greater than 0, else 0.
std::size_t NthPos(std::string_view needle, std::string_view text, long long n) {
  if (n < 1 || needle.empty()) return 0;
  std::string_view working = text;
  std::size_t total = 0;
  std::size_t p = 0;
  for (long long i = 0; i < n; ++i) {
    p = PosOf(needle, working);
    total += p;
    if (p == 0) break;
    working.remove_prefix(p);
  }
  return p > 0 ? total : 0;
}

const std::string& GetLine(const std::vector<std::string>& lines, int i) {
  CheckIndex(i, lines);
  return lines[static_cast<std::size_t>(i)];
}

void PutLine(std::vector<std::string>& lines, int i, std::string line) {
  CheckIndex(i, lines);
  lines[static_cast<std::size_t>(i)] = std::move(line);
}

void RewriteLines(std::vector<std::string>& lines, std::string_view prefix, std::string_view file_name,
                  const std::vector<std::string>& rename_list) {
  // 1. HeaderMode starts true.
  bool header_mode = true;
  // 2. Every line in order.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // 2.1 The current line, and beside it its lowered form: every edit below
    // is made to both, so `lowered` is always Lower(line), as if it were
    // lowered afresh for every test.
    std::string line = lines[i];
    std::string lowered = Lower(line);
    // 2.2 The assembler switch: "." directly after the first "{".
    if (Lower(file_name) == "delphidef.inc" && PosOf("{$define asm_version}", lowered) > 0) {
      const std::size_t brace = PosOf("{", line);
      line.insert(brace + 1 - 1, ".");
      lowered.insert(brace + 1 - 1, ".");
    }
    // 2.3 Every rename entry in list order.
    for (const std::string& entry : rename_list) {
      // 2.3.1 The mode update, on the line as it stands now.
      if (PosOf("uses", lowered) > 0 || PosOf("unit ", lowered) > 0) header_mode = true;
      if (PosOf("var", lowered) > 0 || PosOf("const", lowered) > 0 || PosOf("resourcestring", lowered) > 0 ||
          PosOf("begin", lowered) > 0 || PosOf("end of uses", lowered) > 0)
        header_mode = false;
      // 2.3.2 The search name.
      const std::size_t d = PosOf(".", entry);
      std::string name;
      if (header_mode)
        name = d == 0 ? entry : entry.substr(0, d - 1);
      else
        name = d == 0 ? std::string() : entry.substr(0, d);
      // 2.3.3 The occurrence loop with its 8-bit counter.
      std::uint8_t k = 0;
      std::size_t p = 0;
      do {
        k = static_cast<std::uint8_t>(k + 1);
        p = NthPos(Lower(name), lowered, k);
        if (p > 0) {
          line.erase(p - 1, name.size());
          line.insert(p - 1, std::string(prefix) + name);
          lowered.erase(p - 1, name.size());
          lowered.insert(p - 1, Lower(std::string(prefix) + name));
        }
      } while (!(p == 0 || k == 255));
    }
    // 2.4 Store the line back.
    lines[i] = line;
  }
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\r') {
      lines.push_back(current);
      current.clear();
      i += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    } else if (c == '\n') {
      lines.push_back(current);
      current.clear();
      i += 1;
    } else {
      current += c;
      i += 1;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string RewriteFile(std::string_view bytes, std::string_view prefix, std::string_view file_name,
                        const std::vector<std::string>& rename_list) {
  std::vector<std::string> lines = SplitLines(bytes);
  RewriteLines(lines, prefix, file_name, rename_list);
  std::string written;
  for (const std::string& line : lines) written += line + "\r\n";
  return written;
}

}  // namespace vandrel::literal
