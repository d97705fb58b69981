/*
 * Starts programs through posix_spawn with an edited copy of the environment, waits for them, and
 * turns SIGINT and SIGTERM into flags. The handlers that CatchInterrupts installs only set those
 * flags. They are installed without SA_RESTART, so a blocked waitpid or read returns EINTR, which
 * lets RunProgramAndWait pass a SIGTERM on and WaitForEnter stop. Until CatchInterrupts runs, the
 * signals keep their default action and the flags stay zero.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace platform {
namespace {

volatile sig_atomic_t interrupt_flag = 0;
volatile sig_atomic_t termination_flag = 0;

void OnInterrupt(int) { interrupt_flag = 1; }
void OnTermination(int) { termination_flag = 1; }

// Without SA_RESTART, so that a wait for the console or for Enter returns
// and the flag is seen at once.
void Catch(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal_number, &action, nullptr);
}

// Copies each current entry whose name is not in changes, then appends each change that has a
// value: a nullopt change drops the name, and {PATH: "/bin"} replaces the old PATH entry.
std::vector<std::string> ChangedEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (changes.find(name) == changes.end()) entries.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) entries.push_back(name + "=" + *value);
  return entries;
}

// The pointers point into texts, which must outlive the result unchanged; the closing null ends
// the list as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProgramEnd RunProgramAndWait(const std::string& path, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> argv_texts = {path};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts = ChangedEnvironment(changes);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);

  // The program starts with the signals as a program normally has them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Caught handlers are reset by exec anyway, but an ignored signal such as SIGXFSZ would stay
  // ignored in the child, so all three are set back to default.
  for (int signal_number : {SIGINT, SIGTERM, SIGXFSZ}) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawn reports failure through its return value, not errno, hence strerror(failed).
  const int failed = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  ProgramEnd end;
  if (failed != 0) {
    end.error = "cannot start " + path + ": " + std::strerror(failed);
    return end;
  }
  // Keeps SIGTERM to a single send, though the loop may wake many times.
  bool passed_on = false;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, 0);
    if (done == pid) {
      // A signal death is mapped as a shell does: killed by SIGTERM (15) gives 143.
      end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return end;
    }
    // EINTR only means a signal came during the wait; the loop waits again, so the child is not
    // left unwaited.
    if (done < 0 && errno != EINTR) {
      end.error = std::string("lost the program: ") + std::strerror(errno);
      return end;
    }
    if (termination_flag != 0 && !passed_on) {
      ::kill(pid, SIGTERM);
      passed_on = true;
    }
  }
}

std::string OwnProgramDirectory() {
  std::error_code error;
  // When the link cannot be read, the current directory is returned.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ".";
  return executable.parent_path().string();
}

void CatchInterrupts() {
  Catch(SIGINT, OnInterrupt);
  Catch(SIGTERM, OnTermination);
  ::signal(SIGXFSZ, SIG_IGN);
}

bool InterruptRequested() { return interrupt_flag != 0; }
void ClearInterrupt() { interrupt_flag = 0; }
bool TerminationRequested() { return termination_flag != 0; }

PauseOutcome WaitForEnter() {
  // Without a terminal nobody can press Enter, so the pause ends at once.
  if (::isatty(STDIN_FILENO) == 0) return PauseOutcome::NoTerminal;
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1 && byte == '\n') return PauseOutcome::Entered;
    // Bytes typed before Enter are read and ignored.
    if (n == 1) continue;
    if (n < 0 && errno == EINTR) {
      if (interrupt_flag != 0 || termination_flag != 0) return PauseOutcome::Interrupted;
      continue;
    }
    // n == 0 is end of file, or any other read error.
    return PauseOutcome::NoTerminal;  // the terminal went away
  }
}

}  // namespace platform
