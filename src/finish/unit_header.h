// What the header of a compiled Free Pascal unit (.ppu) tells of the
// compiler that made it: its version, and the processor and system the unit
// is for. The header starts with "PPU", three digits of the file format, then
// 16-bit words in the unit's byte order (a flag tells a big-endian one): the compiler's
// version (major << 14 | minor << 7 | release), the processor and the system,
// each a number from the compiler's own tables.
#pragma once

#include <string>
#include <string_view>

namespace vandrel {

struct UnitHeader {
  std::string version;  // "3.2.2"
  unsigned cpu = 0;     // the compiler's number of the processor
  unsigned system = 0;  // the compiler's number of the target system
};

// False when `bytes` do not start with a unit header.
bool ReadUnitHeader(std::string_view bytes, UnitHeader* header);

// The target as the compiler names it in its search paths ($FPCTARGET,
// "x86_64-win64"), for the targets a KOL program is built for: 32-bit and
// 64-bit Windows. Empty for any other, which the library cannot be used on.
std::string KolTarget(const UnitHeader& header);

// The compiler's switches that choose `target` for a program: "-Twin64" for
// x86_64-win64, "-Twin32 -Pi386" for i386-win32.
std::string TargetSwitches(std::string_view target);

// The target for the user when it is not one of KolTarget's: its numbers.
std::string DescribeTarget(const UnitHeader& header);

}  // namespace vandrel
