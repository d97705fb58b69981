// Running another program and waiting for it, for the session runner that
// starts the console, and the operator's interrupt (Ctrl-C) while it works.
// Programs are started directly with their argument list; no shell is ever
// involved.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProgramEnd {
  int exit_code = -1;  // the program's exit code, or 128 + the signal that ended it
  std::string error;   // set when the program could not be started
};

// Runs the program with the arguments. The environment is this process's,
// with each entry of `changes` set (a value of nullopt removes the name).
// While it runs, a SIGTERM sent to this process is passed on to it.
ProgramEnd RunProgramAndWait(const std::string& path, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::optional<std::string>>& changes);

// The directory of the running program's own executable.
std::string OwnProgramDirectory();

// From now on Ctrl-C (SIGINT) and SIGTERM only raise flags that the program
// looks at; a file size beyond the limit fails the write instead of ending
// the program.
void CatchInterrupts();
bool InterruptRequested();  // Ctrl-C since the last ClearInterrupt
void ClearInterrupt();
bool TerminationRequested();  // SIGTERM

// The operator's "pause": waits for Enter when standard input is a terminal.
enum class PauseOutcome { Entered, NoTerminal, Interrupted };
PauseOutcome WaitForEnter();

}  // namespace platform
