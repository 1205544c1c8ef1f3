// The unit tests expect the code-page bytes that the tool writes outside a
// UTF-8 locale, whatever the locale of the shell that runs them. The choice is
// made once, on the first Russian text, so the locale is fixed before any
// test starts.
#include <stdlib.h>

#include <gtest/gtest.h>

namespace {

class CLocale : public ::testing::Environment {
 public:
  void SetUp() override { setenv("LC_ALL", "C", 1); }
};

::testing::Environment* const kCLocale = ::testing::AddGlobalTestEnvironment(new CLocale);

}  // namespace
