// What the machine offers the process: processors to run on, and memory.
#pragma once

#include <cstdint>

namespace vandrel {

// The processors this process may run on (its affinity, as taskset or a
// job object sets it); at least 1.
unsigned UsableProcessors();

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

}  // namespace vandrel
