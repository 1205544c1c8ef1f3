#include "platform/machine.h"

#include <windows.h>

#include <bit>

namespace vandrel {

unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

// Processors here are those of the process's processor group, numbered as
// its affinity mask numbers them.
std::vector<unsigned> ProcessorsFromThisOne(std::size_t count) {
  std::vector<unsigned> processors;
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (count == 0 || !GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
    return processors;
  constexpr unsigned kBits = sizeof(DWORD_PTR) * 8;
  const unsigned here = GetCurrentProcessorNumber() % kBits;
  processors.push_back(here);
  for (unsigned step = 1; step < kBits && processors.size() < count; ++step) {
    const unsigned processor = (here + step) % kBits;
    if ((process >> processor) & 1) processors.push_back(processor);
  }
  return processors;
}

struct ThreadKeptOnProcessor::Before {
  DWORD_PTR mask;
  DWORD_PTR kept;
};

ThreadKeptOnProcessor::ThreadKeptOnProcessor(unsigned processor) {
  if (processor >= sizeof(DWORD_PTR) * 8) return;
  // The mask replaced is the answer.
  const DWORD_PTR kept = DWORD_PTR{1} << processor;
  const DWORD_PTR before = SetThreadAffinityMask(GetCurrentThread(), kept);
  if (before != 0) before_ = std::make_unique<Before>(Before{before, kept});
}

ThreadKeptOnProcessor::~ThreadKeptOnProcessor() {
  if (!before_) return;
  // The system tells a thread's mask only as the one a new mask replaces:
  // the mask found is put back at once when it is not the one kept, as it
  // was set from outside meanwhile (or with the process's) and is the
  // user's choice.
  const DWORD_PTR now = SetThreadAffinityMask(GetCurrentThread(), before_->mask);
  if (now != 0 && now != before_->kept) SetThreadAffinityMask(GetCurrentThread(), now);
}

std::uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

}  // namespace vandrel
