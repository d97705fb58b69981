/*
 * Turns the console's arguments into switches and an outcome, and supplies the texts printed for
 * usage, help and the version. Arguments are examined left to right; switches set before a
 * stopping argument stay in the result. The scan stops at the first argument that does not start
 * with '-', at an unknown letter, or at -v.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>

namespace app {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  for (const std::string& argument : arguments) {
    // An empty argument also counts as not a switch.
    if (argument.empty() || argument[0] != '-') {
      result.outcome = CommandLine::Outcome::NotASwitch;
      return result;
    }
    // Only the second character is read, so "-lx" acts as -l; a lone "-" reads '\0' and "--help"
    // reads '-', both coming out as UnknownOption.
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
        // -n is the one option that clears a switch; the rest set theirs to 1, so repeating an
        // option changes nothing.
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
        // -v stops at once, and later arguments are not examined, even invalid ones. Example: "-l
        // -v -x" gives Version with LoggingSwitch set.
        result.outcome = CommandLine::Outcome::Version;
        return result;
      default:
        result.outcome = CommandLine::Outcome::UnknownOption;
        result.offending_argument = argument;
        // The whole argument is kept, not just its letter, for the error message.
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

const char* HelpText() {
  // Paragraphs apart and the options two spaces in, so that the manual
  // page made from this text (help2man) shows paragraphs and an option list.
  return "usage: zelo [-2] [-8] [-n] [-s] [-u] [-l] [-v]\n"
         "       zelo --add-user NAME --role ROLE\n"
         "\n"
         "The operator console of the multihead weigher, cabled to its weighing unit.\n"
         "\n"
         "  -2  the unit on the second serial port (ZELO_COM2) instead of the first (ZELO_COM1)\n"
         "  -8  an 800 x 600 screen instead of 640 x 480\n"
         "  -n  no communication with the unit at all\n"
         "  -s  backups to a USB stick allowed\n"
         "  -u  an update of the unit's firmware allowed\n"
         "  -l  logging active\n"
         "  -v  the machine number and the version, then an error stop (as ever)\n"
         "  --help, --version  this text; the version\n"
         "  --add-user NAME --role ROLE  a named user added (operator, shift-lead, service or\n"
         "      administrator), the PIN read from standard input; see the README's \"Users and roles\"\n"
         "\n"
         "Letters may be given in either case. Everything else is set in the environment:\n"
         "ZELO_ROOT (the console's drive C), ZELO_DISPLAY (sdl or headless), ZELO_KEYS,\n"
         "ZELO_REMOTE, ZELO_MQTT and more; see the README's table of settings.\n";
}

std::string VersionText(uint32_t machine_number) {
  // The machine number's decimal digits read back as a hexadecimal number,
  // so that "%05x" prints the decimal number with leading zeros.
  char digits[16];
  // Example: machine number 1234 prints as "1234", strtoul reads it as 0x1234, and "%05lx" below
  // prints "01234".
  std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(machine_number));
  const unsigned long as_hex = std::strtoul(digits, nullptr, 16);
  char text[64];
  std::snprintf(text, sizeof text, "MNR:%05lx  %s", as_hex, formats::kConsoleVersion);
  return text;
}

}  // namespace app
