#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/failure.h"

namespace vandrel {

namespace {

// The program's own image: its base and its size from the PE header.
struct Image {
  std::uintptr_t base;
  std::uintptr_t size;
};

Image OwnImage() {
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  if (base == nullptr) return {0, 0};
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return {reinterpret_cast<std::uintptr_t>(base), nt->OptionalHeader.SizeOfImage};
}

}  // namespace

[[gnu::noinline]] std::vector<std::uint32_t> CaptureCodeAddresses(int skip, int max_count) {
  // Frame 0 is this function, frame 1 the place that asks.
  const int first = 2 + skip;
  // Older systems capture at most 62 frames in one call.
  constexpr int kMaxFrames = 62;
  void* frames[kMaxFrames];
  const int wanted = first + max_count < kMaxFrames ? first + max_count : kMaxFrames;
  const int depth = RtlCaptureStackBackTrace(/*FramesToSkip=*/0, static_cast<DWORD>(wanted), frames,
                                             /*BackTraceHash=*/nullptr);
  // Only the program's own places are listed (the system's start-up code in
  // kernel32 and ntdll is not), as offsets from the program's image base:
  // they fit 8 hex digits and can be looked up in the program's map.
  const Image own = OwnImage();
  std::vector<std::uint32_t> addresses;
  for (int i = first; i < depth; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (address < own.base || address - own.base >= own.size) continue;
    addresses.push_back(static_cast<std::uint32_t>(address - own.base));
  }
  return addresses;
}

}  // namespace vandrel
