// What the machine offers the process: processors to run on, and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vandrel {

// The processors this process may run on (its affinity, as taskset or a
// job object sets it); at least 1.
unsigned UsableProcessors();

// Processors for `count` helper threads to keep to, one each: those the
// calling thread may use other than the one it runs on now (on Windows, those
// of the process), in turn after it; fewer
// when there are fewer, none when the system does not say. Left to itself,
// Linux often starts a short-lived helper on the processor of the thread
// that made it and leaves the two taking turns there while another
// processor stays idle, for all of a run of tens of milliseconds.
std::vector<unsigned> ProcessorsBesideThisOne(std::size_t count);

// Keeps the calling thread on `processor` from now on; false when the system
// refuses, and the thread then runs where it did.
bool KeepThisThreadOn(unsigned processor);

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

}  // namespace vandrel
