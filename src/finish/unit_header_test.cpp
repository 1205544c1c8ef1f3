#include "finish/unit_header.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel {
namespace {

// "PPU", the format, the compiler's version word, processor and system, then
// the flags: little-endian words unless `big_endian`.
std::string Header(unsigned compiler, unsigned cpu, unsigned system, bool big_endian = false) {
  std::string bytes = "PPU207";
  for (unsigned word : {compiler, cpu, system}) {
    const char low = static_cast<char>(word & 0xFF);
    const char high = static_cast<char>(word >> 8);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  // uf_little_endian (0x1000) or uf_big_endian (0x4), with uf_init.
  bytes += big_endian ? std::string("\x00\x00\x00\x05", 4) : std::string("\x01\x10\x00\x00", 4);
  return bytes + std::string(24, '\0');
}

constexpr unsigned kFpc322 = (3u << 14) | (2u << 7) | 2u;

TEST(UnitHeaderTest, VersionAndTargetOfTheCompilerThatMadeTheUnit) {
  static const struct {
    std::string bytes;
    bool read;
    const char* version;
    const char* target;
  } cases[] = {
      // The first 16 bytes of Debian's x86_64-linux system.ppu of 3.2.2.
      {std::string("PPU207\x02\xC1\x08\x00\x1A\x00\x81\x70\x02\x00", 16), true, "3.2.2", ""},
      {Header(kFpc322, 8, 37), true, "3.2.2", "x86_64-win64"},
      {Header(kFpc322, 1, 5), true, "3.2.2", "i386-win32"},
      {Header((3u << 14) | (0u << 7) | 4u, 1, 5), true, "3.0.4", "i386-win32"},
      // Win64's system number with the i386 processor is no target of KOL.
      {Header(kFpc322, 1, 37), true, "3.2.2", ""},
      {Header(kFpc322, 8, 37, true), true, "3.2.2", "x86_64-win64"},
      {Header(kFpc322, 8, 37).substr(0, 15), false, "", ""},
      {"PPX207" + Header(kFpc322, 8, 37).substr(6), false, "", ""},
      {"PPU2x7" + Header(kFpc322, 8, 37).substr(6), false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    UnitHeader header;
    ASSERT_EQ(ReadUnitHeader(c.bytes, &header), c.read) << c.version << " " << c.target;
    if (!c.read) continue;
    EXPECT_EQ(header.version, c.version);
    EXPECT_EQ(KolTarget(header), c.target);
  }
}

TEST(UnitHeaderTest, TheSwitchesOfEachTarget) {
  EXPECT_EQ(TargetSwitches("x86_64-win64"), "-Twin64");
  EXPECT_EQ(TargetSwitches("i386-win32"), "-Twin32 -Pi386");
  EXPECT_EQ(TargetSwitches("x86_64-linux"), "");
}

}  // namespace
}  // namespace vandrel
