#include "finish/unit_header.h"

namespace vandrel {

namespace {

// The compiler's numbers for the two processors and the two systems that
// KOL programs run on (its tsystemcpu and tsystem tables, which keep every
// number once given).
constexpr unsigned kCpuI386 = 1;
constexpr unsigned kCpuX86_64 = 8;
constexpr unsigned kSystemI386Win32 = 5;
constexpr unsigned kSystemX86_64Win64 = 37;

constexpr std::size_t kHeaderSize = 16;  // "PPU", 3 digits, 3 words, the flags
constexpr unsigned kBigEndianFlag = 0x4;      // in the flags' lowest byte
constexpr unsigned kLittleEndianFlag = 0x10;  // in the flags' second byte

unsigned Word(std::string_view bytes, std::size_t at, bool big_endian) {
  const auto first = static_cast<unsigned char>(bytes[at]);
  const auto second = static_cast<unsigned char>(bytes[at + 1]);
  return big_endian ? (first << 8 | second) : (second << 8 | first);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ReadUnitHeader(std::string_view bytes, UnitHeader* header) {
  if (bytes.size() < kHeaderSize || bytes.substr(0, 3) != "PPU") return false;
  for (std::size_t i = 3; i < 6; ++i)
    if (!IsDigit(bytes[i])) return false;
  // The words are in the unit's own byte order, which its flags tell; the
  // flags' lowest byte comes first in a little-endian unit.
  // (A little-endian unit says so in its second byte of flags.)
  const bool big_endian = (static_cast<unsigned char>(bytes[13]) & kLittleEndianFlag) == 0 &&
                          (static_cast<unsigned char>(bytes[15]) & kBigEndianFlag) != 0;
  const unsigned compiler = Word(bytes, 6, big_endian);
  header->version = std::to_string(compiler >> 14) + "." + std::to_string((compiler >> 7) & 0x7F) + "." +
                    std::to_string(compiler & 0x7F);
  header->cpu = Word(bytes, 8, big_endian);
  header->system = Word(bytes, 10, big_endian);
  return true;
}

std::string KolTarget(const UnitHeader& header) {
  if (header.cpu == kCpuX86_64 && header.system == kSystemX86_64Win64) return "x86_64-win64";
  if (header.cpu == kCpuI386 && header.system == kSystemI386Win32) return "i386-win32";
  return std::string();
}

std::string TargetSwitches(std::string_view target) {
  if (target == "x86_64-win64") return "-Twin64";
  if (target == "i386-win32") return "-Twin32 -Pi386";
  return std::string();
}

std::string DescribeTarget(const UnitHeader& header) {
  return "processor " + std::to_string(header.cpu) + ", system " + std::to_string(header.system);
}

}  // namespace vandrel
