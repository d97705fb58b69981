// The text console before graphics starts: the DOS console waited here for
// one key with the BIOS, without echo, after printing a start-up problem.
#pragma once

namespace platform {

// Waits for one key typed on the terminal (standard input) and returns its
// byte; -1 when the input has ended or cannot be read, which counts as a key
// so that a console started without a keyboard never hangs here.
int WaitForTerminalKey();

}  // namespace platform
