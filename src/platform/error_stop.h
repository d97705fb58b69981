// The single fatal exit of the console and the list of duties that run on
// every way out (serial port given back, save file written, log flushed,
// graphics left).
#pragma once

#include <string>

namespace platform {

using ExitFunction = void (*)();

// Registers a duty for the end of the program. Duties run in reverse order of
// registration, each at most once, whatever way the program ends.
void RegisterExitFunction(ExitFunction function);

// Runs the registered duties (last registered first) and ends the program
// with the given exit code.
[[noreturn]] void ExitConsole(int code);

// Leaves graphics, prints the text and "ERROR STOP", runs the exit duties and
// ends the program with exit code 1. Safe to call from inside an exit duty:
// the remaining duties still run.
[[noreturn]] void ErrorStop(const std::string& text);

// The same, with words for the person at the console first, on standard
// error, so that the stop's own lines on standard output stay as they are.
[[noreturn]] void ErrorStop(const std::string& text, const std::string& explanation);

// The end of a console that was told to stop (SIGTERM from the service
// manager): graphics left, the explanation on standard error, the text and
// "STOPPED" on standard output, the exit duties, exit code 0. Not an error
// stop, so a journal never shows one for a clean stop.
[[noreturn]] void CleanStop(const std::string& text, const std::string& explanation);

}  // namespace platform
