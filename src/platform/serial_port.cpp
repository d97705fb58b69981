#include "platform/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/major.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <algorithm>
#include <vector>

namespace platform {
namespace {

static_assert(sizeof(termios) <= 128, "saved settings buffer too small");

termios LinkSettings(const termios& found) {
  termios settings = found;
  cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARODD | CRTSCTS);
  settings.c_cflag |= CS8 | PARENB | CLOCAL | CREAD;
  // Parity is sent but not checked on input: a byte with a parity or framing
  // error is taken like any other and caught by the frame checksum, as the
  // DOS driver did with only the received-data interrupt enabled.
  settings.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK | IXON | IXOFF);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B19200);
  cfsetospeed(&settings, B19200);
  return settings;
}

// tcsetattr succeeds when any part of the settings could be applied, so the
// device is asked again what it now runs at.
bool LinkSettingsTook(int fd) {
  termios now {};
  if (tcgetattr(fd, &now) != 0) return false;
  const tcflag_t frame = CSIZE | CSTOPB | PARENB | PARODD;
  return cfgetispeed(&now) == B19200 && cfgetospeed(&now) == B19200 && (now.c_cflag & frame) == (CS8 | PARENB);
}

// Raw 8-bit without touching speed or parity, for a pseudo-terminal that
// refuses line settings it cannot carry out.
bool SetPlainBytes(int fd, const termios& found) {
  termios plain = found;
  cfmakeraw(&plain);
  plain.c_cflag |= CLOCAL | CREAD;
  plain.c_cc[VMIN] = 0;
  plain.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &plain) == 0;
}

// Sets (TIOCMBIS) or clears (TIOCMBIC) modem lines. A device without them (a
// pseudo-terminal, some adapters) refuses, which is fine.
bool ChangeModemLines(int fd, unsigned long request, int lines) { return ioctl(fd, request, &lines) == 0; }

std::string UserName(uid_t uid) {
  if (const passwd* entry = getpwuid(uid); entry != nullptr) return entry->pw_name;
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  if (const group* entry = getgrgid(gid); entry != nullptr) return entry->gr_name;
  return "gid " + std::to_string(gid);
}

bool ProcessHasGroup(gid_t gid) {
  if (getegid() == gid) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

// The permission bits in octal, as chmod takes them.
std::string ModeText(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode & 07777u);
  return text;
}

}  // namespace

DeviceAccess InspectDeviceAccess(const std::string& path) {
  DeviceAccess access;
  char target[4096];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
  if (length > 0) access.link_target.assign(target, static_cast<std::size_t>(length));
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    access.exists = true;
    access.mode = status.st_mode & 07777u;
    access.owner = UserName(status.st_uid);
    access.group = GroupName(status.st_gid);
    access.user_in_group = ProcessHasGroup(status.st_gid);
  }
  access.user = UserName(geteuid());
  return access;
}

std::string DescribeOpenFailure(int error_number, const DeviceAccess& access) {
  const std::string reason = std::strerror(error_number);
  if (error_number == ENOENT || error_number == ENODEV || error_number == ENXIO) {
    if (!access.link_target.empty() && !access.exists) {
      return reason + ": the link points to " + access.link_target +
             ", which is not there (the serial adapter unplugged?)";
    }
    return reason + ": no such device (the serial adapter unplugged, or another name is meant? "
                    "USB adapters are listed under /dev/serial/by-id)";
  }
  if (error_number != EACCES && error_number != EPERM) return reason;
  const std::string found = " (owner " + access.owner + ", group " + access.group + ", mode " + ModeText(access.mode) + ")";
  const bool group_may = (access.mode & 0060u) == 0060u;
  if (!access.exists) return reason + ": user " + access.user + " may not reach the device";
  if (access.user == access.owner) {
    return reason + ": user " + access.user + " owns the device but its mode does not let the owner read and write it" +
           found;
  }
  if (group_may && !access.user_in_group) {
    return reason + ": user " + access.user + " is not in group " + access.group +
           ", which may read and write the device" + found + "; add it with: usermod -aG " + access.group + " " +
           access.user + ", then start the console again in a new login";
  }
  if (access.user_in_group) {
    return reason + ": user " + access.user + " is in group " + access.group +
           ", but the device's mode does not let the group read and write it" + found;
  }
  return reason + ": user " + access.user + " may not read and write the device" + found;
}

bool IsPseudoTerminal(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const unsigned device_major = major(status.st_rdev);
  // The slaves under /dev/pts, and the old BSD-style /dev/ttyp*.
  return (device_major >= UNIX98_PTY_SLAVE_MAJOR && device_major < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT) ||
         device_major == PTY_SLAVE_MAJOR;
}

namespace {

// Where programs that use a serial line leave their lock files.
constexpr const char* kLockDirectory = "/run/lock";

// The lock file of a device: LCK.. and its name under /dev ("ttyS0",
// "pts_3"), the link followed.
std::string LockFileOf(const std::string& path) {
  std::error_code failed;
  std::string device = std::filesystem::weakly_canonical(path, failed).string();
  if (failed) device = path;
  if (device.rfind("/dev/", 0) == 0) device.erase(0, 5);
  std::replace(device.begin(), device.end(), '/', '_');
  return std::string(kLockDirectory) + "/LCK.." + device;
}

// The PID a lock file names; 0 when none (or no such file).
pid_t PidInLockFile(const std::string& lock_file) {
  std::ifstream file(lock_file);
  long pid = 0;
  if (!(file >> pid) || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

bool Running(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

std::string HeldBy(const std::string& lock_file) {
  const pid_t holder = PidInLockFile(lock_file);
  return holder > 0 && Running(holder) ? " (PID " + std::to_string(holder) + ")" : "";
}

// Makes the lock file with this process's PID, as ten characters and a
// newline. False with the holder's PID when another running process has
// one; a file left by a process that ended is taken over. True also when
// the lock directory cannot be written: the lock on the device still holds.
bool MakeLockFile(const std::string& lock_file, std::string& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(lock_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
      const bool written = ::write(fd, text, 11) == 11;
      ::close(fd);
      return written || (::unlink(lock_file.c_str()), true);
    }
    if (errno != EEXIST) return true;
    const pid_t holder = PidInLockFile(lock_file);
    if (holder == ::getpid()) return true;
    if (Running(holder)) {
      error = "in use by another program (PID " + std::to_string(holder) + ", lock file " + lock_file + ")";
      return false;
    }
    ::unlink(lock_file.c_str());
  }
  return true;
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, std::string& error) {
  const std::string lock_file = LockFileOf(path);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int failure = errno;
    // Another program has the device in exclusive mode.
    if (failure == EBUSY) {
      error = "in use by another program" + HeldBy(lock_file);
      return nullptr;
    }
    error = DescribeOpenFailure(failure, InspectDeviceAccess(path));
    return nullptr;
  }
  std::unique_ptr<SerialPort> port(new SerialPort(fd));
  // One program on the line at a time: two would each take the other's
  // replies. The descriptor's lock holds for root too, whom the kernel's
  // exclusive mode lets through; it goes with the process, however it ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = "in use by another program" + HeldBy(lock_file);
    return nullptr;
  }
  if (!MakeLockFile(lock_file, error)) return nullptr;
  if (PidInLockFile(lock_file) == ::getpid()) port->lock_file_ = lock_file;
  // The kernel's exclusive mode of a serial device ends with its last
  // close; a pseudo-terminal's lasts as long as its master is open (a
  // console killed beside a simulated unit would lock its successor out),
  // so there the two locks alone hold.
  port->pseudo_terminal_ = IsPseudoTerminal(fd);
  if (!port->pseudo_terminal_) port->exclusive_ = ::ioctl(fd, TIOCEXCL) == 0;
  termios found {};
  if (tcgetattr(fd, &found) != 0) {
    error = std::string("not a serial device: ") + std::strerror(errno);
    return nullptr;
  }
  std::memcpy(port->saved_settings_, &found, sizeof found);
  port->have_saved_settings_ = true;

  const termios settings = LinkSettings(found);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    // A pseudo-terminal carries bytes unchanged whatever its settings say, so
    // raw 8-bit is enough there; a serial device must run the line as the
    // unit does.
    const int refused = errno;
    if (!port->pseudo_terminal_ || !SetPlainBytes(fd, found)) {
      error = std::string("cannot set 19200 8E1: ") + std::strerror(refused);
      return nullptr;
    }
  } else if (!port->pseudo_terminal_ && !LinkSettingsTook(fd)) {
    error = "cannot set 19200 8E1: the device keeps other line settings";
    return nullptr;
  }
  // After the line settings: leaving speed 0 would raise the lines again.
  port->modem_lines_taken_ = ChangeModemLines(fd, TIOCMBIC, TIOCM_RTS);
  tcflush(fd, TCIOFLUSH);
  return port;
}

SerialPort::~SerialPort() {
  if (fd_ < 0) return;
  if (!lock_file_.empty()) ::unlink(lock_file_.c_str());
  if (exclusive_) ::ioctl(fd_, TIOCNXCL);
  if (have_saved_settings_) {
    termios settings {};
    std::memcpy(&settings, saved_settings_, sizeof settings);
    // With HUPCL the kernel drops DTR and RTS when the device is closed;
    // the console leaves them set.
    if (modem_lines_taken_) settings.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    tcsetattr(fd_, TCSANOW, &settings);
  }
  if (modem_lines_taken_) ChangeModemLines(fd_, TIOCMBIS, TIOCM_DTR | TIOCM_RTS);
  ::close(fd_);
}

bool SerialPort::Write(std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{fd_, POLLOUT, 0};
      ::poll(&waiting, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

void SerialPort::Drain() {
  while (tcdrain(fd_) != 0 && errno == EINTR) {
  }
}

std::size_t SerialPort::ReadAvailable(uint8_t* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, capacity);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

void SerialPort::SetOddParity(bool odd) {
  if (pseudo_terminal_) return;  // no parity bit travels over a pseudo-terminal
  termios settings {};
  if (tcgetattr(fd_, &settings) != 0) return;
  if (odd) {
    settings.c_cflag |= PARODD;
  } else {
    settings.c_cflag &= ~static_cast<tcflag_t>(PARODD);
  }
  tcsetattr(fd_, TCSADRAIN, &settings);
}

}  // namespace platform
