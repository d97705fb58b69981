#include "platform/queue_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

enum class LogState { Unopened, Open, Off };

LogState state = LogState::Unopened;
int log_fd = -1;

bool OpenLog() {
  const char* name = std::getenv("ZELO_QUEUE_LOG");
  if (name == nullptr || *name == '\0') return false;
  // The console works in its vxwork directory; the name is the user's.
  const std::string path = ResolveFromStartDirectory(name);
  log_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log_fd < 0) {
    std::fprintf(stderr, "ZELO_QUEUE_LOG: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

void AppendToQueueLog(std::string_view line) {
  if (state == LogState::Unopened) state = OpenLog() ? LogState::Open : LogState::Off;
  if (state != LogState::Open) return;
  std::string text(line);
  text += '\n';
  // One write per line with O_APPEND: a line is never split by a crash
  // between two writes of ours.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(log_fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace platform
