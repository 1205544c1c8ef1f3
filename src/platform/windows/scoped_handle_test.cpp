#include "platform/windows/scoped_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace vandrel::windows {
namespace {

// True while `handle` is open in this process.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

HANDLE NewEvent() {
  return CreateEventA(/*lpEventAttributes=*/nullptr, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE,
                      /*lpName=*/nullptr);
}

TEST(ScopedHandleTest, ClosesItsHandleWhenItGoes) {
  const HANDLE event = NewEvent();
  ASSERT_NE(event, nullptr);
  {
    const ScopedHandle owner(event);
    EXPECT_TRUE(owner.is_valid());
    EXPECT_EQ(owner.get(), event);
    EXPECT_TRUE(IsOpen(event));
  }
  EXPECT_FALSE(IsOpen(event));
}

TEST(ScopedHandleTest, CloseReleasesAtOnceAndOnlyOnce) {
  const HANDLE event = NewEvent();
  ASSERT_NE(event, nullptr);
  ScopedHandle owner(event);
  owner.Close();
  EXPECT_FALSE(IsOpen(event));
  EXPECT_FALSE(owner.is_valid());
  owner.Close();
  EXPECT_EQ(owner.get(), nullptr);
}

TEST(ScopedHandleTest, AMoveHandsOverTheHandle) {
  const HANDLE first = NewEvent();
  const HANDLE second = NewEvent();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ScopedHandle target(first);
  {
    ScopedHandle source(second);
    ScopedHandle moved(std::move(source));
    EXPECT_FALSE(source.is_valid());
    // The assignment closes what the target held before.
    target = std::move(moved);
    EXPECT_FALSE(moved.is_valid());
    EXPECT_FALSE(IsOpen(first));
  }
  // Neither emptied owner closed it on the way out.
  EXPECT_TRUE(IsOpen(second));
  EXPECT_EQ(target.get(), second);
  target.Close();
  EXPECT_FALSE(IsOpen(second));
}

// INVALID_HANDLE_VALUE is also the pseudo-handle of this process, which
// must not be passed to CloseHandle as if it were owned.
TEST(ScopedHandleTest, NullAndInvalidHoldNone) {
  for (HANDLE none : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    ScopedHandle owner(none);
    EXPECT_FALSE(owner.is_valid());
    owner.Close();
    EXPECT_EQ(owner.get(), nullptr);
  }
}

}  // namespace
}  // namespace vandrel::windows
