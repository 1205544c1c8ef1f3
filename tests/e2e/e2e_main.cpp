// The end-to-end suite's entry: GoogleTest's flags, then the program under
// test (see harness.h).
#include <csignal>

#include <gtest/gtest.h>

#include "e2e/harness.h"

int main(int argc, char** argv) {
  // A program that ends before it has read all its input must not end us.
  std::signal(SIGPIPE, SIG_IGN);
  ::testing::InitGoogleTest(&argc, argv);
  vandrel::e2e::ConfigureTarget(argc, argv);
  return RUN_ALL_TESTS();
}
