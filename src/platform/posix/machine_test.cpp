// The processors helpers are given, and keeping a thread on one, checked
// against what the system says of the thread afterwards; and when a run
// keeps its threads to processors.
#include "platform/machine.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/output_folder.h"
#include "rewrite/modify_file.h"
#include "support/temp_folder.h"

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
        ASSERT_EQ(ThreadSet(), std::vector<unsigned>{processor});
        for (int i = 0; i < 100; ++i) {
          std::this_thread::yield();
          ASSERT_EQ(sched_getcpu(), static_cast<int>(processor));
        }
      }
      EXPECT_EQ(ThreadSet(), before);
    }).join();
  }
}

// Processors set from outside while the thread is kept (as taskset -a -p
// sets them for every thread of a running process) are the user's choice:
// they stay when the thread is let go, rather than those it had before.
TEST(ProcessorsTest, ProcessorsSetFromOutsideMeanwhileStay) {
  const std::vector<unsigned> usable = UsableSet();
  if (usable.size() < 2) GTEST_SKIP() << "one usable processor";
  const struct {
    const char* what;
    std::vector<unsigned> outside;
  } cases[] = {
      {"another processor alone", {usable.front()}},
      {"that one and another", {usable.front(), usable.back()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::thread([&] {
      ASSERT_TRUE(KeepThreadOnAll(usable));
      {
        const ThreadKeptOnProcessor kept(usable.back());
        ASSERT_EQ(ThreadSet(), std::vector<unsigned>{usable.back()});
        // From another thread, as taskset does it from another process.
        const pthread_t self = pthread_self();
        std::thread([&] {
          cpu_set_t set;
          CPU_ZERO(&set);
          for (unsigned processor : c.outside) CPU_SET(processor, &set);
          ASSERT_EQ(pthread_setaffinity_np(self, sizeof set, &set), 0);
        }).join();
        EXPECT_EQ(ThreadSet(), c.outside);
      }
      EXPECT_EQ(ThreadSet(), c.outside);
    }).join();
  }
}

TEST(ProcessorsTest, AProcessorBeyondWhatTheSystemNumbersIsRefused) {
  std::thread([] {
    const std::vector<unsigned> before = ThreadSet();
    {
      const ThreadKeptOnProcessor kept(CPU_SETSIZE);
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

// A run's threads keep to processors of their own only when together they
// take every processor the thread may use: the thread that saves the files
// is seen from ModifyFiles()'s call before each file, on two processors kept
// to one, and with more processors than the helpers and itself never.
class RunThreadsTest : public testing::TempFolderTest {};

TEST_F(RunThreadsTest, KeptToProcessorsOnlyWhenTheyTakeThemAll) {
  const std::vector<unsigned> usable = UsableSet();
  if (usable.size() < 2) GTEST_SKIP() << "one usable processor";
  std::filesystem::create_directory(folder() / "portedlib");
  std::vector<FileJob> jobs;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "unit" + std::to_string(i) + ".pas";
    WriteFile(name, std::string(20000, 'x') + "\r\nuses Graphs;\r\n");
    jobs.push_back({name, "portedlib/" + name});
  }
  const RewriteRules rules("kol", std::vector<std::string>{"graphs.pas"});
  struct Case {
    std::size_t processors;
    bool kept;
  };
  std::vector<Case> cases = {{2, true}};
  // Five threads at most (four helpers): with six processors or more, some
  // stay free.
  if (usable.size() >= 6) cases.push_back({usable.size(), false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processors);
    std::thread([&] {
      const std::vector<unsigned> given(usable.begin(), usable.begin() + static_cast<std::ptrdiff_t>(c.processors));
      ASSERT_TRUE(KeepThreadOnAll(given));
      std::size_t fewest = c.processors;
      OutputFolder output = OutputFolder::Open("portedlib");
      ModifyFiles(rules, jobs, output, [&] { fewest = std::min(fewest, ThreadSet().size()); });
      EXPECT_EQ(fewest, c.kept ? 1u : c.processors);
      EXPECT_EQ(ThreadSet(), given);
    }).join();
  }
}

}  // namespace
}  // namespace vandrel
