// The serial port on a pseudo-terminal, as the simulated unit offers it:
// recognised as one, raw 8-bit in both directions while open, and its own
// settings back once closed. (A serial device with a UART and modem lines is
// not available to tests.)
#include "platform/serial_port.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace platform {
namespace {

// Both sides of a pseudo-terminal; the test plays the unit on the master.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  std::string slave_path;

  PseudoTerminal() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty failed";
    slave_path = name;
  }
  ~PseudoTerminal() {
    close(master);
    close(slave);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  termios Settings() const {
    termios settings {};
    tcgetattr(slave, &settings);
    return settings;
  }
};

TEST(SerialPort, OnlyThePseudoTerminalsSlaveCountsAsOne) {
  PseudoTerminal pty;
  test_support::TempDir dir;
  test_support::WriteFileBytes(dir.file("plain"), {1});
  const int plain = open(dir.file("plain").c_str(), O_RDONLY | O_CLOEXEC);
  const int null_device = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(pipe(pipe_ends), 0);

  EXPECT_TRUE(IsPseudoTerminal(pty.slave));
  EXPECT_FALSE(IsPseudoTerminal(plain));
  EXPECT_FALSE(IsPseudoTerminal(null_device));  // a character device, but no terminal
  EXPECT_FALSE(IsPseudoTerminal(pipe_ends[0]));
  EXPECT_FALSE(IsPseudoTerminal(-1));
  for (int fd : {plain, null_device, pipe_ends[0], pipe_ends[1]}) close(fd);
}

TEST(SerialPort, APseudoTerminalCarriesEveryByteUnchangedBothWays) {
  PseudoTerminal pty;
  std::string error;
  auto port = SerialPort::Open(pty.slave_path, error);
  ASSERT_NE(port, nullptr) << error;
  const termios open_settings = pty.Settings();
  EXPECT_EQ(cfgetospeed(&open_settings), B19200);
  EXPECT_EQ(open_settings.c_lflag & (ICANON | ECHO | ISIG), 0u);

  // The acknowledgement byte, the block start, and the bytes a terminal
  // would otherwise take for itself (end of line, erase, ^C, ^S, ^Q).
  const std::vector<uint8_t> from_unit = {0xA5, 0x32, 0x0D, 0x0A, 0x7F, 0x03, 0x13, 0x11, 0x00, 0xFF};
  ASSERT_EQ(write(pty.master, from_unit.data(), from_unit.size()), static_cast<ssize_t>(from_unit.size()));
  std::vector<uint8_t> received;
  std::array<uint8_t, 64> chunk{};
  for (int tries = 0; tries < 1000 && received.size() < from_unit.size(); ++tries) {
    const std::size_t n = port->ReadAvailable(chunk.data(), chunk.size());
    received.insert(received.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    if (n == 0) usleep(1000);
  }
  EXPECT_EQ(received, from_unit);
  EXPECT_EQ(port->ReadAvailable(chunk.data(), chunk.size()), 0u);  // nothing more, and no waiting

  const std::vector<uint8_t> to_unit = {0x31, 0x01, 0x00, 0x0A, 0x00, 0x0D, 0xFF};
  ASSERT_TRUE(port->Write(to_unit));
  port->SetOddParity(true);  // the resynchronisation byte; nothing to change on a pseudo-terminal
  port->SetOddParity(false);
  std::vector<uint8_t> sent(to_unit.size());
  std::size_t got = 0;
  for (int tries = 0; tries < 1000 && got < sent.size(); ++tries) {
    const ssize_t n = read(pty.master, sent.data() + got, sent.size() - got);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(sent, to_unit);
}

TEST(SerialPort, ClosingGivesThePseudoTerminalItsSettingsBack) {
  PseudoTerminal pty;
  termios found = pty.Settings();
  found.c_lflag |= ICANON | ECHO;
  cfsetospeed(&found, B9600);
  cfsetispeed(&found, B9600);
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &found), 0);
  found = pty.Settings();

  std::string error;
  auto port = SerialPort::Open(pty.slave_path, error);
  ASSERT_NE(port, nullptr) << error;
  port.reset();

  const termios restored = pty.Settings();
  EXPECT_EQ(restored.c_lflag, found.c_lflag);
  EXPECT_EQ(restored.c_iflag, found.c_iflag);
  EXPECT_EQ(restored.c_oflag, found.c_oflag);
  EXPECT_EQ(restored.c_cflag, found.c_cflag);  // HUPCL too: a pseudo-terminal has no modem lines to keep
  EXPECT_EQ(cfgetospeed(&restored), B9600);
}

}  // namespace
}  // namespace platform
