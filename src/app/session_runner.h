// zelo-session: what a kiosk PC starts instead of the console. It runs the
// console; when the console ends with exit code 19 (the backup tab wrote
// C:\BIN\Temp.bat) it carries out that batch file itself and starts the
// console again; any other end of the console ends the session with the
// console's exit code.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace session {

// The setting that batch files pass on to the next start of the console
// ("set USB=ON"); nullopt leaves the variable as the session found it.
struct SessionEnvironment {
  std::optional<std::string> usb;
};

// Where the runner's reports go: printed, and appended to
// $ZELO_ROOT/BIN/session.log.
using Report = std::function<void(const std::string&)>;

// Carries out a batch file (its host path) with the drives of this PC.
// Returns when the file has been gone through, or was stopped (Ctrl-C at
// the operator's pause, a goto without its label).
void CarryOutBatchFile(const std::string& path, SessionEnvironment& environment, const Report& report);

// The whole session with the console's arguments; returns its exit code.
int RunSession(const std::vector<std::string>& console_arguments);

}  // namespace session
