// The service functions reach the screens only through what the screens
// register at start-up; every service test runs with them connected, as the
// console does.
#include <gtest/gtest.h>

#include "screens/service_connections.h"

namespace {

class ScreensConnected : public testing::Environment {
 public:
  void SetUp() override { screens::ConnectScreensToService(); }
};

[[maybe_unused]] testing::Environment* const kScreensConnected =
    testing::AddGlobalTestEnvironment(new ScreensConnected);

}  // namespace
