// A secret read from standard input (a PIN given to `zelo --add-user`), never
// from an argument, which every user of the machine can read in the process
// list. At a terminal the prompt goes to the error output and the typing is
// not echoed; from a pipe or a file the first line is the secret.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The line without its line break; nothing at the end of the input.
std::optional<std::string> ReadSecretLine(const std::string& prompt);

// Whether standard input is a terminal (where a secret is asked twice).
bool InputIsTerminal();

}  // namespace platform
