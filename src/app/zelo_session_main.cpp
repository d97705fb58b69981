// zelo-session: what a kiosk PC starts instead of the console.
//
//   zelo-session [console options]
//
// Runs the console (the zelo beside this program) with the options given.
// When the console ends with exit code 19 the backup tab has written
// $ZELO_ROOT/BIN/Temp.bat: its lines are carried out here (copies written
// beside their target and renamed, DOS drives mapped to directories by
// ZELO_ROOT, ZELO_DRIVE_A and ZELO_DRIVE_D) and the console is started
// again. Any other end of the console ends the session with its exit code.
// Every outcome is printed and appended to $ZELO_ROOT/BIN/session.log.
#include <cstdio>
#include <string>
#include <vector>

#include "app/session_runner.h"
#include "formats/switches.h"
#include "platform/command_help.h"

namespace {

constexpr const char* kUsage =
    "usage: zelo-session [console options]\n"
    "\n"
    "Runs the console (the zelo beside this program) with the options given;\n"
    "after exit code 19 it carries out $ZELO_ROOT/BIN/Temp.bat and starts the\n"
    "console again, any other exit code ends the session with that code.\n"
    "Drive A: is $ZELO_DRIVE_A, D: is $ZELO_DRIVE_D (default: the first medium\n"
    "mounted under /media or /run/media), C: is $ZELO_ROOT. Outcomes are\n"
    "appended to $ZELO_ROOT/BIN/session.log.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (platform::AnswerHelpOrVersion(arguments, "zelo-session", kUsage, formats::kConsoleVersion)) return 0;
  return session::RunSession(arguments);
}
