// The serial port on a pseudo-terminal, as the simulated unit offers it:
// recognised as one, raw 8-bit in both directions while open, and its own
// settings back once closed. (A serial device with a UART and modem lines is
// not available to tests.)
#include "platform/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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

// What the person setting up the PC reads when the port does not open: the
// device, the user, the group to add, or that the adapter is not there.
TEST(SerialPort, AFailedOpenSaysWhoLacksWhatOrThatTheDeviceIsMissing) {
  DeviceAccess in_dialout;
  in_dialout.exists = true;
  in_dialout.mode = 0660;
  in_dialout.owner = "root";
  in_dialout.group = "dialout";
  in_dialout.user = "zelo";
  DeviceAccess not_in_dialout = in_dialout;
  in_dialout.user_in_group = true;
  DeviceAccess group_shut_out = in_dialout;
  group_shut_out.mode = 0600;
  DeviceAccess dangling;
  dangling.link_target = "../../ttyUSB0";
  dangling.user = "zelo";
  DeviceAccess missing;
  missing.user = "zelo";
  struct Case {
    int error_number;
    DeviceAccess access;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {EACCES, not_in_dialout,
       {"Permission denied", "user zelo is not in group dialout", "mode 0660", "usermod -aG dialout zelo"}},
      {EACCES, group_shut_out, {"user zelo is in group dialout", "mode 0600"}},
      {ENOENT, dangling, {"No such file or directory", "points to ../../ttyUSB0", "unplugged"}},
      {ENOENT, missing, {"No such file or directory", "no such device", "/dev/serial/by-id"}},
      {EBUSY, in_dialout, {"Device or resource busy"}},
  };
  for (const Case& c : cases) {
    const std::string text = DescribeOpenFailure(c.error_number, c.access);
    for (const std::string& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

TEST(SerialPort, AMissingDeviceOrDanglingLinkIsToldAsSuch) {
  test_support::TempDir dir;
  ASSERT_EQ(symlink(dir.file("ttyUSB7").c_str(), dir.file("zelo-unit").c_str()), 0);
  std::string error;
  EXPECT_EQ(SerialPort::Open(dir.file("zelo-unit"), error), nullptr);
  EXPECT_NE(error.find("the link points to " + dir.file("ttyUSB7") + ", which is not there"), std::string::npos)
      << error;
  EXPECT_EQ(SerialPort::Open(dir.file("ttyUSB8"), error), nullptr);
  EXPECT_NE(error.find("no such device"), std::string::npos) << error;
}

// The real refusal: a device of root's and the group dialout, opened by a
// user outside that group. Needs root to hand the device over and to become
// that user (in a child process, so the test keeps its own rights).
TEST(SerialPort, AUserOutsideTheDevicesGroupIsToldWhichGroupToJoin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the device to a group and open it as another user";
  const group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "this system has no group dialout";
  PseudoTerminal pty;
  ASSERT_EQ(chown(pty.slave_path.c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(chmod(pty.slave_path.c_str(), 0660), 0);
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // nobody: no supplementary groups, not dialout.
    close(pipe_ends[0]);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    std::string error;
    const bool opened = SerialPort::Open(pty.slave_path, error) != nullptr;
    const ssize_t written = write(pipe_ends[1], error.data(), error.size());
    _exit(opened || written < 0 ? 1 : 0);
  }
  close(pipe_ends[1]);
  std::string error;
  char chunk[512];
  for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) error.append(chunk, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the port opened, or the child could not become nobody";
  EXPECT_NE(error.find("Permission denied: user nobody is not in group dialout"), std::string::npos) << error;
  EXPECT_NE(error.find("usermod -aG dialout nobody"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
