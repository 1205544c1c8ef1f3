#include "base/text_kernels.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.h"

namespace vandrel {
namespace {

std::size_t NaiveLineEnd(std::string_view bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i)
    if (bytes[i] == '\r' || bytes[i] == '\n') return i;
  return bytes.size();
}

std::size_t NaiveLineStart(std::string_view bytes, std::size_t at, std::size_t lowest) {
  while (at > lowest && bytes[at - 1] != '\r' && bytes[at - 1] != '\n') --at;
  return at;
}

bool NaiveAllCrLf(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return bytes.empty() || bytes.back() == '\n';
}

std::size_t NaiveFind(std::string_view text, std::size_t from, std::string_view lowered) {
  for (std::size_t i = from; i + lowered.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < lowered.size() && LowerAscii(text[i + j]) == lowered[j]) ++j;
    if (j == lowered.size()) return i;
  }
  return kNotFound;
}

// Each kernel, as a function of the bytes and a place in them, beside the
// plain loop it stands for; the bytes are `filler` over and over with
// `mark` put in at one place.
struct Kernel {
  const char* name;
  std::string filler;
  std::vector<std::string> marks;
  std::size_t (*fast)(std::string_view bytes, std::size_t from);
  std::size_t (*naive)(std::string_view bytes, std::size_t from);
};

const Kernel kKernels[] = {
    {"FindLineEnd", "x", {"\r", "\n", "\r\n", "\x8d", "\x0a\x0d"},
     [](std::string_view b, std::size_t f) { return FindLineEnd(b, f); },
     [](std::string_view b, std::size_t f) { return NaiveLineEnd(b, f); }},
    // Backwards from the place, down to the start...
    {"LineStart from a place", "x", {"\r", "\n", "\r\n", "\x8a", "\x8d"},
     [](std::string_view b, std::size_t f) { return LineStart(b, f, 0); },
     [](std::string_view b, std::size_t f) { return NaiveLineStart(b, f, 0); }},
    // ... and from the end down to the place.
    {"LineStart down to a place", "y", {"\r", "\n", "\n\r"},
     [](std::string_view b, std::size_t f) { return LineStart(b, b.size(), f); },
     [](std::string_view b, std::size_t f) { return NaiveLineStart(b, b.size(), f); }},
    {"AllLinesEndInCrLf", "ab\r\n", {"\r", "\n", "\r\r", "\n\n", "x", "\x8d\x8a"},
     [](std::string_view b, std::size_t f) { return std::size_t{AllLinesEndInCrLf(b.substr(f))}; },
     [](std::string_view b, std::size_t f) { return std::size_t{NaiveAllCrLf(b.substr(f))}; }},
    {"FindIgnoringCase of a letter", "a", {"Ab", "ab", "aB", "AB", "\xc1" "b", "a\x82"},
     [](std::string_view b, std::size_t f) { return FindIgnoringCase(b, f, "ab"); },
     [](std::string_view b, std::size_t f) { return NaiveFind(b, f, "ab"); }},
    {"FindIgnoringCase of another byte", "{", {"{$d", "{$D", "{$", "[$d", "{\x04"},
     [](std::string_view b, std::size_t f) { return FindIgnoringCase(b, f, "{$d"); },
     [](std::string_view b, std::size_t f) { return NaiveFind(b, f, "{$d"); }},
};

// Sizes around the blocks of the kernels (8 and 32 bytes, 128 pairs), and
// every place of the mark in them, from every place near either end.
TEST(TextKernelsTest, AgreeWithPlainLoopsAroundTheirBlocks) {
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 72; ++size) sizes.push_back(size);
  for (std::size_t size : {127u, 128u, 129u, 130u, 255u, 256u, 257u, 258u}) sizes.push_back(size);
  for (const Kernel& kernel : kKernels) {
    for (const std::size_t size : sizes) {
      std::string base;
      while (base.size() < size) base += kernel.filler;
      base.resize(size);
      for (const std::string& mark : kernel.marks) {
        // No mark at all once, then the mark at every place.
        for (std::size_t at = 0; at <= size; ++at) {
          std::string bytes = base;
          if (at < size) bytes.replace(at, std::min(mark.size(), size - at), mark.substr(0, size - at));
          for (std::size_t from = 0; from <= size; ++from) {
            if (from > 12 && from + 12 < size && from != at && from != at + 1) continue;
            ASSERT_EQ(kernel.fast(bytes, from), kernel.naive(bytes, from))
                << kernel.name << ", size " << size << ", mark " << ::testing::PrintToString(mark) << " at " << at
                << ", from " << from;
          }
        }
      }
    }
  }
}

// The search folds a word at a time by setting bit 5 where the first byte
// is a letter; with every byte before and after every first byte it finds
// what LowerAscii finds, in the word steps and in the bytes after them.
TEST(TextKernelsTest, FindIgnoringCaseFoldsEveryByteAsLowerAsciiDoes) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (int b = 0; b < 256; ++b) {
    const char first = static_cast<char>(b);
    if (LowerAscii(first) != first) continue;  // a needle is lowered already
    const std::string needle{first, 'q'};
    for (const char after : {'q', 'Q'}) {
      std::string text;
      for (char c : every) text += std::string{c, after, '-'};
      for (std::size_t from : {std::size_t{0}, text.size() - 20}) {
        std::size_t fast = from;
        std::size_t naive = from;
        do {
          fast = FindIgnoringCase(text, fast, needle);
          naive = NaiveFind(text, naive, needle);
          ASSERT_EQ(fast, naive) << "first byte " << b << ", then " << after << ", from " << from;
        } while (fast++ != kNotFound && naive++ != kNotFound);
      }
    }
  }
}

// Texts of CR LF lines of every length up to past the block sizes, from
// every place that holds no LF.
TEST(TextKernelsTest, CrLfLineEndAgreesWithThePlainLoopInCrLfText) {
  for (std::size_t first = 0; first <= 40; ++first) {
    for (const std::size_t second : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{33}}) {
      for (const bool ended : {true, false}) {
        std::string bytes = std::string(first, 'a') + "\r\n" + std::string(second, 'b') + (ended ? "\r\n" : "");
        if (ended) {
          ASSERT_TRUE(AllLinesEndInCrLf(bytes));
        }
        for (std::size_t from = 0; from <= bytes.size(); ++from) {
          if (from < bytes.size() && bytes[from] == '\n') continue;
          ASSERT_EQ(FindCrLfLineEnd(bytes, from), NaiveLineEnd(bytes, from))
              << "lines of " << first << " and " << second << " bytes, from " << from;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vandrel
