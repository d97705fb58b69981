// The console's command line: -2, -8, -n, -s, -u, -l, -v (letters in either
// case; only the second character of an option counts).
#pragma once

#include <string>
#include <vector>

#include "formats/switches.h"

namespace app {

struct CommandLine {
  enum class Outcome { Run, Version, UnknownOption, NotASwitch };
  Outcome outcome = Outcome::Run;
  std::string offending_argument;  // for UnknownOption
  formats::Switches switches;               // as set by the options before the outcome
};

// Examines the arguments (without the program name) in order; the first
// argument that ends the program decides the outcome.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage lines printed for an argument that is not an option.
const char* UsageText();
// What --help prints: the options, what each does, and where the settings
// are described.
const char* HelpText();

// "MNR:%05x  %s": the machine number's decimal digits shown with leading
// zeros, and the version.
std::string VersionText(uint32_t machine_number);

}  // namespace app
