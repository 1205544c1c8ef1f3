// Whether a process runs on this machine, for files that carry the id of
// the process that made them (the temporaries of the output folder).
#pragma once

#include <cstdint>

namespace vandrel {

// The id of this process, as the system numbers processes.
std::uint64_t OwnProcessId();

// Whether the process `id` is running on this machine now; true also when
// it runs and the system does not let us look at it. An id the system
// cannot have is no running process.
bool ProcessIsAlive(std::uint64_t id);

}  // namespace vandrel
