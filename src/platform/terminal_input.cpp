#include "platform/terminal_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// One byte from standard input as it is set up now.
int ReadOneByte() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

}  // namespace

int WaitForTerminalKey() {
  termios saved {};
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &saved) != 0) return ReadOneByte();
  // Any key, as it is pressed and without echo: no line editing for this one
  // read, and the terminal exactly as it was afterwards.
  termios single_key = saved;
  single_key.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  single_key.c_cc[VMIN] = 1;
  single_key.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &single_key);
  const int key = ReadOneByte();
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}

}  // namespace platform
