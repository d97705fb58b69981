// The console's start-up, main loop and shutdown.
#pragma once

#include <string>
#include <vector>

namespace app {

// Runs the console with the arguments after the program name; returns the
// exit code of a normal end (the console usually ends through ErrorStop).
int RunProgram(const std::vector<std::string>& arguments);

// Language choice, current-program restore and the main screen's loop.
void RunConsole();

// Registered at start-up: writes a changed save file and flushes the log.
void ExitDuties();

}  // namespace app
