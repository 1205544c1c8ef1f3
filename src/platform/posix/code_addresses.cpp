#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <vector>

#include "base/failure.h"

namespace vandrel {

[[gnu::noinline]] std::vector<std::uint32_t> CaptureCodeAddresses(int skip, int max_count) {
  // Frame 0 is this function, frame 1 the place that asks.
  const int first = 2 + skip;
  std::vector<void*> frames(static_cast<std::size_t>(first + max_count));
  int depth = backtrace(frames.data(), static_cast<int>(frames.size()));
  // Only the program's own places are listed (the C library's start-up code
  // is not), as offsets from the program's image base: they fit 8 hex digits
  // and can be looked up in the program's map or with addr2line.
  Dl_info own;
  if (dladdr(reinterpret_cast<void*>(&CaptureCodeAddresses), &own) == 0 || own.dli_fbase == nullptr) return {};
  const auto base = reinterpret_cast<std::uintptr_t>(own.dli_fbase);
  std::vector<std::uint32_t> addresses;
  for (int i = first; i < depth; ++i) {
    void* frame = frames[static_cast<std::size_t>(i)];
    Dl_info info;
    if (dladdr(frame, &info) == 0 || info.dli_fbase != own.dli_fbase) continue;
    addresses.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(frame) - base));
  }
  return addresses;
}

}  // namespace vandrel
