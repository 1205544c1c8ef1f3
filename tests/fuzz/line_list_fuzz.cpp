// libFuzzer target: line lists over arbitrary file bytes (CheckLineList).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_checks.h"

// Hands one fuzz input to the line list check, at a depth sampled from the same bytes; a non-empty
// problem text is printed before abort() reports the crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string problem = vandrel::fuzz::CheckLineList(bytes, vandrel::fuzz::SampledDepth(bytes));
  if (!problem.empty()) {
    std::fprintf(stderr, "line list mismatch:\n%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
