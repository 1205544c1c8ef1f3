#include "base/text_kernels.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/ascii.h"

namespace vandrel {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = kOnes << 7;

}  // namespace

std::size_t FindLineEnd(std::string_view bytes, std::size_t from) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time; the lowest byte that is CR or LF comes first.
    const auto ends_in = [&](std::size_t at) {
      std::uint64_t word;
      std::memcpy(&word, data + at, 8);
      const std::uint64_t cr = word ^ (kOnes * '\r');
      const std::uint64_t lf = word ^ (kOnes * '\n');
      return ((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs);
    };
    // 32 bytes a round, for long lines.
    for (; i + 32 <= size; i += 32) {
      const std::uint64_t hits[4] = {ends_in(i), ends_in(i + 8), ends_in(i + 16), ends_in(i + 24)};
      if ((hits[0] | hits[1] | hits[2] | hits[3]) == 0) continue;
      std::size_t k = 0;
      while (hits[k] == 0) ++k;
      return i + 8 * k + static_cast<std::size_t>(std::countr_zero(hits[k]) / 8);
    }
    for (; i + 8 <= size; i += 8) {
      const std::uint64_t hit = ends_in(i);
      if (hit != 0) return i + static_cast<std::size_t>(std::countr_zero(hit) / 8);
    }
  }
  for (; i < size; ++i)
    if (data[i] == '\r' || data[i] == '\n') return i;
  return size;
}

std::size_t FindCrLfLineEnd(std::string_view bytes, std::size_t from) {
  if (from >= bytes.size()) return bytes.size();
  const void* cr = std::memchr(bytes.data() + from, '\r', bytes.size() - from);
  return cr == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data());
}

std::size_t LineStart(std::string_view bytes, std::size_t at, std::size_t lowest) {
  const char* data = bytes.data();
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time, backwards; the highest byte that is CR or LF
    // is the one before the line. The test is exact in every byte.
    constexpr std::uint64_t kLows = kOnes * 0x7f;
    for (; at >= lowest + 8; at -= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + at - 8, 8);
      const std::uint64_t cr = word ^ (kOnes * '\r');
      const std::uint64_t lf = word ^ (kOnes * '\n');
      const std::uint64_t ends = ~(((cr & kLows) + kLows) | cr | kLows) | ~(((lf & kLows) + kLows) | lf | kLows);
      if (ends != 0) return at - 8 + static_cast<std::size_t>((63 - std::countl_zero(ends)) / 8) + 1;
    }
  }
  while (at > lowest && data[at - 1] != '\r' && data[at - 1] != '\n') --at;
  return at;
}

bool AllLinesEndInCrLf(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size == 0) return true;
  if (data[0] == '\n' || data[size - 1] != '\n') return false;
  constexpr std::size_t kBlock = 128;
  const std::size_t pairs = size - 1;
  std::size_t i = 0;
  for (; i + kBlock <= pairs; i += kBlock) {
    unsigned char wrong = 0;
    for (std::size_t j = 0; j < kBlock; ++j)
      wrong |= static_cast<unsigned char>((data[i + j] == '\r') ^ (data[i + j + 1] == '\n'));
    if (wrong != 0) return false;
  }
  for (; i < pairs; ++i)
    if ((data[i] == '\r') != (data[i + 1] == '\n')) return false;
  return true;
}

std::size_t FindIgnoringCase(std::string_view text, std::size_t from, std::string_view lowered) {
  const std::size_t size = lowered.size();
  if (text.size() < size) return kNotFound;
  const std::size_t last = text.size() - size;  // the last place it can start
  const char* data = text.data();
  const auto first = static_cast<unsigned char>(lowered[0]);
  const bool letter = first >= 'a' && first <= 'z';
  // Setting bit 5 maps "A".."Z" onto "a".."z"; for a letter nothing else
  // lands on it, so one comparison finds both cases: LowerAscii, eight bytes
  // at once, for this one byte.
  const std::uint64_t wanted = kOnes * first;
  const std::uint64_t fold = letter ? kOnes * 0x20u : 0;
  std::size_t i = from;
  while (i <= last) {
    if (std::endian::native == std::endian::little && last - i >= 8) {
      // Eight bytes at a time: the lowest byte equal to `first`, if any.
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      const std::uint64_t x = (word | fold) ^ wanted;
      const std::uint64_t zero = (x - kOnes) & ~x & (kOnes << 7);
      if (zero == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(zero) / 8);
    } else if (static_cast<unsigned char>(letter ? data[i] | 0x20 : data[i]) != first) {
      ++i;
      continue;
    }
    std::size_t j = 1;
    while (j < size && LowerAscii(data[i + j]) == lowered[j]) ++j;
    if (j == size) return i;
    ++i;
  }
  return kNotFound;
}

}  // namespace vandrel
