#include "platform/machine.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace vandrel {

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::vector<unsigned> ProcessorsBesideThisOne(std::size_t count) {
  std::vector<unsigned> processors;
  cpu_set_t set;
  CPU_ZERO(&set);
  const int here = sched_getcpu();
  if (count == 0 || here < 0 || sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  for (int step = 1; step < CPU_SETSIZE && processors.size() < count; ++step) {
    const int processor = (here + step) % CPU_SETSIZE;
    if (CPU_ISSET(processor, &set)) processors.push_back(static_cast<unsigned>(processor));
  }
  return processors;
}

bool KeepThisThreadOn(unsigned processor) {
  if (processor >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace vandrel
