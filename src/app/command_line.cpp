#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>

namespace app {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument[0] != '-') {
      result.outcome = CommandLine::Outcome::NotASwitch;
      return result;
    }
    const char option = argument.size() > 1 ? argument[1] : '\0';
    switch (option) {
      case '2':
        result.switches.UseCom2 = 1;
        break;
      case '8':
        result.switches.LargeScreen = 1;
        break;
      case 'n':
      case 'N':
        result.switches.LinkEnabled = 0;
        break;
      case 's':
      case 'S':
        result.switches.UsbStickAllowed = 1;
        break;
      case 'u':
      case 'U':
        result.switches.FirmwareUpdateAllowed = 1;
        break;
      case 'l':
      case 'L':
        result.switches.LoggingSwitch = 1;
        break;
      case 'v':
      case 'V':
        result.outcome = CommandLine::Outcome::Version;
        return result;
      default:
        result.outcome = CommandLine::Outcome::UnknownOption;
        result.offending_argument = argument;
        return result;
    }
  }
  return result;
}

const char* UsageText() {
  return "\n-l = Logging active"
         "\n-v = Version info"
         "\n-2 = COM2"
         "\n-8 = 800 x 600"
         "\n-u = ColdFire update mogelijk"
         "\n-s = USB stick mogelijk"
         "\n-n = No communication at all ";
}

std::string VersionText(uint32_t machine_number) {
  // The machine number's decimal digits read back as a hexadecimal number,
  // so that "%05x" prints the decimal number with leading zeros.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(machine_number));
  const unsigned long as_hex = std::strtoul(digits, nullptr, 16);
  char text[64];
  std::snprintf(text, sizeof text, "MNR:%05lx  %s", as_hex, formats::kConsoleVersion);
  return text;
}

}  // namespace app
