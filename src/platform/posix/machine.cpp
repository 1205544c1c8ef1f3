/*
 * Tells which processors the calling thread may use, keeps a thread on one of them for the life of
 * an object, and reads the size of physical memory. Failed queries raise no error: the count falls
 * back to the processors online and then to 1, the list to empty, the memory to 0.
 */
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

std::vector<unsigned> ProcessorsFromThisOne(std::size_t count) {
  std::vector<unsigned> processors;
  cpu_set_t set;
  CPU_ZERO(&set);
  const int here = sched_getcpu();
  if (count == 0 || here < 0 || here >= CPU_SETSIZE || sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  processors.push_back(static_cast<unsigned>(here));
  // Goes up from `here` and wraps round: on 2 with 0, 2 and 3 allowed, a count of 3 gives 2, 3, 0.
  for (int step = 1; step < CPU_SETSIZE && processors.size() < count; ++step) {
    const int processor = (here + step) % CPU_SETSIZE;
    if (CPU_ISSET(processor, &set)) processors.push_back(static_cast<unsigned>(processor));
  }
  return processors;
}

struct ThreadKeptOnProcessor::Before {
  cpu_set_t set;
  cpu_set_t kept;
};

ThreadKeptOnProcessor::ThreadKeptOnProcessor(unsigned processor) {
  if (processor >= CPU_SETSIZE) return;
  auto before = std::make_unique<Before>();
  CPU_ZERO(&before->set);
  if (pthread_getaffinity_np(pthread_self(), sizeof before->set, &before->set) != 0) return;
  CPU_ZERO(&before->kept);
  CPU_SET(processor, &before->kept);
  // Stored only once the thread is really kept, so a null before_ tells the destructor to restore
  // nothing.
  if (pthread_setaffinity_np(pthread_self(), sizeof before->kept, &before->kept) == 0) before_ = std::move(before);
}

ThreadKeptOnProcessor::~ThreadKeptOnProcessor() {
  if (!before_) return;
  // Processors set from outside while the thread was kept are the user's
  // choice, and they stay.
  cpu_set_t now;
  CPU_ZERO(&now);
  if (pthread_getaffinity_np(pthread_self(), sizeof now, &now) != 0 || !CPU_EQUAL(&now, &before_->kept)) return;
  pthread_setaffinity_np(pthread_self(), sizeof before_->set, &before_->set);
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  // Widened before multiplying: 2097152 pages of 4096 bytes are 2^33, too much for a 32-bit long.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace vandrel
