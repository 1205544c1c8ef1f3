// What the machine offers the process: processors to run on, and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vandrel {

// The processors this process may run on (its affinity, as taskset or a
// job object sets it); at least 1.
unsigned UsableProcessors();

// Processors for the threads of a step done in parallel to keep to, one
// each: the one the calling thread runs on now, then the others it may use
// (on Windows, those of the process) in turn after it; at most `count`, none
// when the system does not say. Left to itself, Linux often had a helper
// and the thread that made it take turns on one processor while another
// stayed idle, for all of a step of tens of milliseconds.
std::vector<unsigned> ProcessorsFromThisOne(std::size_t count);

// Keeps the thread that makes it on one processor while it lives; then the
// thread may use again the processors it could before (so that the programs
// it starts later are not bound), unless its processors were changed from
// outside meanwhile (taskset -a -p, say): then they stay as they were set.
// It must be destroyed on the thread that made it.
// When the system refuses, nothing changes.
class ThreadKeptOnProcessor {
 public:
  explicit ThreadKeptOnProcessor(unsigned processor);
  ~ThreadKeptOnProcessor();
  ThreadKeptOnProcessor(const ThreadKeptOnProcessor&) = delete;
  ThreadKeptOnProcessor& operator=(const ThreadKeptOnProcessor&) = delete;

 private:
  struct Before;  // the processors the thread could use, and the one it keeps to
  std::unique_ptr<Before> before_;
};

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

}  // namespace vandrel
