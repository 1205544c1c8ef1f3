// The processors helpers are given, and keeping a thread on one, checked
// against what the system says of the thread afterwards.
#include "platform/machine.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace vandrel {
namespace {

std::vector<unsigned> UsableSet() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<unsigned> usable;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return usable;
  for (unsigned c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) usable.push_back(c);
  return usable;
}

std::vector<unsigned> ThreadSet() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<unsigned> kept;
  if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0) return kept;
  for (unsigned c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) kept.push_back(c);
  return kept;
}

bool KeepThreadOnAll(const std::vector<unsigned>& processors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (unsigned c : processors) CPU_SET(c, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// Each case runs on a thread of its own, so the test program's own thread
// keeps all its processors.
TEST(ProcessorsTest, AThreadKeptOnAProcessorStaysThereAndThenHasItsOwnAgain) {
  const std::vector<unsigned> usable = UsableSet();
  ASSERT_FALSE(usable.empty());
  for (const unsigned processor : {usable.front(), usable.back()}) {
    std::thread([&] {
      // Some of them only, as a thread started by taskset has.
      const std::vector<unsigned> before(usable.begin(), usable.begin() + (usable.size() + 1) / 2);
      ASSERT_TRUE(KeepThreadOnAll(before));
      {
        const ThreadKeptOnProcessor kept(processor);
        EXPECT_TRUE(kept.kept());
        EXPECT_EQ(ThreadSet(), std::vector<unsigned>{processor});
        for (int i = 0; i < 100; ++i) {
          std::this_thread::yield();
          ASSERT_EQ(sched_getcpu(), static_cast<int>(processor));
        }
      }
      EXPECT_EQ(ThreadSet(), before);
    }).join();
  }
}

TEST(ProcessorsTest, AProcessorBeyondWhatTheSystemNumbersIsRefused) {
  std::thread([] {
    const std::vector<unsigned> before = ThreadSet();
    {
      const ThreadKeptOnProcessor kept(CPU_SETSIZE);
      EXPECT_FALSE(kept.kept());
      EXPECT_EQ(ThreadSet(), before);
    }
    EXPECT_EQ(ThreadSet(), before);
  }).join();
}

TEST(ProcessorsTest, ThisOneFirstThenTheOtherUsableProcessorsInTurn) {
  const std::vector<unsigned> usable = UsableSet();
  ASSERT_FALSE(usable.empty());
  if (usable.size() < 2) GTEST_SKIP() << "one usable processor";
  struct Case {
    const char* what;
    unsigned here;
    std::size_t count;
    std::vector<unsigned> expected;
  };
  const std::vector<unsigned>& from_first = usable;
  std::vector<unsigned> from_last{usable.back()};  // then round to the first
  from_last.insert(from_last.end(), usable.begin(), usable.end() - 1);
  const Case cases[] = {
      {"on the first, all", usable.front(), usable.size() + 3, from_first},
      {"on the first, two", usable.front(), 2, {usable[0], usable[1]}},
      {"on the first, one", usable.front(), 1, {usable.front()}},
      {"on the first, none asked", usable.front(), 0, {}},
      {"on the last, round to the first", usable.back(), usable.size(), from_last},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::thread([&] {
      // Moved to `here`, then allowed everywhere again: a running thread
      // stays where it is, but the system may move it in between, and then
      // the question is asked once more.
      for (int attempt = 0; attempt < 50; ++attempt) {
        { const ThreadKeptOnProcessor kept(c.here); }
        if (sched_getcpu() != static_cast<int>(c.here)) continue;
        const std::vector<unsigned> got = ProcessorsFromThisOne(c.count);
        if (sched_getcpu() != static_cast<int>(c.here)) continue;
        EXPECT_EQ(got, c.expected);
        return;
      }
      GTEST_SKIP() << "the system kept moving the thread";
    }).join();
  }
}

}  // namespace
}  // namespace vandrel
