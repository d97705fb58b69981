#include "platform/error_stop.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace platform {
namespace {

void First() { std::fputs("first ", stderr); }
void Second() { std::fputs("second ", stderr); }
void FailingDuty() {
  std::fputs("failing ", stderr);
  platform::ErrorStop("Writing SAVE data");
}

// The exit duties run last registered first, once each, on every way out;
// a duty that itself ends in the error stop does not keep the others from
// running.
TEST(ExitDutiesDeathTest, RunInReverseOrderOnEveryWayOut) {
  EXPECT_EXIT(
      {
        platform::RegisterExitFunction(First);
        platform::RegisterExitFunction(Second);
        platform::ExitConsole(0);
      },
      testing::ExitedWithCode(0), "^second first $");
  EXPECT_EXIT(
      {
        platform::RegisterExitFunction(First);
        platform::RegisterExitFunction(Second);
        platform::ErrorStop("UNKNOWN OPTION -x");
      },
      testing::ExitedWithCode(1), "^second first $");
  EXPECT_EXIT(
      {
        platform::RegisterExitFunction(First);
        platform::RegisterExitFunction(FailingDuty);
        platform::RegisterExitFunction(Second);
        platform::ExitConsole(0);
      },
      testing::ExitedWithCode(1), "^second failing first $");
}

}  // namespace
}  // namespace platform
