// The serial device the console is pointed at, as a service engineer meets
// it: a missing device, a link left by an unplugged adapter or one that is
// not a terminal ends the console with a clear text naming it; -n touches
// none.
#include <unistd.h>

#include <gtest/gtest.h>

#include "console_runs.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

TEST(SerialDeviceE2E, ADeviceThatCannotBeOpenedIsNamedInTheStop) {
  test_support::TempDir dir;
  const std::string not_a_terminal = dir.file("plain-file");
  test_support::WriteFileBytes(not_a_terminal, {1, 2, 3});
  struct Case {
    const char* variable;
    std::string device;
    std::vector<std::string> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"ZELO_COM1", dir.file("no-such-port"), {}, "Cannot open COM1 ("},
      {"ZELO_COM2", dir.file("no-such-port"), {"-2"}, "Cannot open COM2 ("},
      {"ZELO_COM1", not_a_terminal, {}, "not a serial device"},
      {"ZELO_COM1", dir.file("unplugged-adapter"), {}, "which is not there (the serial adapter unplugged?)"},
      {"ZELO_COM1", "tcp:192.0.2.1", {}, "not a device server address (tcp:HOST:PORT)"},
      {"ZELO_COM1", "tcp:no-such-device-server.invalid:4001", {}, "cannot find the device server"},
  };
  ASSERT_EQ(symlink(dir.file("ttyUSB3").c_str(), dir.file("unplugged-adapter").c_str()), 0);
  for (const Case& c : cases) {
    auto environment = ConsoleEnvironment(dir.file("root"), "", "");
    environment[c.variable] = c.device;
    const auto run = test_support::RunConsole(environment, c.arguments);
    EXPECT_EQ(run.exit_code, 1) << c.device;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.device), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ERROR STOP"), std::string::npos) << run.output;
  }
}

TEST(SerialDeviceE2E, NoCommunicationTouchesNoPort) {
  test_support::TempDir dir;
  const std::string keys = dir.file("keys.txt");
  test_support::WriteFileBytes(keys, {'w', 'a', 'i', 't', ' ', '3', '0', '0', '\n'});
  auto environment = ConsoleEnvironment(dir.file("root"), keys, "");
  environment["ZELO_COM1"] = dir.file("no-such-port");
  const auto run = test_support::RunConsole(environment, {"-n"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find(kStatisticsStop), std::string::npos) << run.output;
}

}  // namespace
}  // namespace e2e
