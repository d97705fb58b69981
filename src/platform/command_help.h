// The two questions every program of the console answers the same way, as
// a newcomer at a shell expects: --help (the usage, on standard output) and
// --version (the program's name and version), each ending the program with
// exit code 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the arguments (without the program's name) are just --help or
// just --version and the answer has been printed.
bool AnswerHelpOrVersion(const std::vector<std::string>& arguments, std::string_view program, std::string_view usage,
                         std::string_view version);

}  // namespace platform
