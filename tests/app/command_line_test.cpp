/*
 * Checks the console's command line as ParseCommandLine reads it, along with UsageText and
 * VersionText. Table cases run through one loop, with SCOPED_TRACE naming the arguments of any
 * case that fails. They show which options set which start-up switch, and which argument stops the
 * parsing and with what outcome. They also check that switches set before a stop are kept, and
 * check the exact usage and version texts.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using Outcome = CommandLine::Outcome;

// The switches a run ends up with, written out so that a failing case shows
// every field at once.
struct Expected {
  // The defaults are the switches of a run with no arguments: the link on and every other switch
  // off. So a case only names the fields its options change.
  int16_t link_enabled = 1;
  int16_t firmware_update_allowed = 0;
  int16_t usb_stick_allowed = 0;
  int16_t logging_switch = 0;
  int16_t use_com2 = 0;
  int16_t large_screen = 0;
};

struct RunCase {
  std::vector<std::string> arguments;
  Expected expected;
};

// Puts brackets around the arguments, joined by blanks, e.g. {"-2", "-8"} gives "[-2 -8]" and no
// arguments give "[]".
std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
  return "[" + text + "]";
}

// Options do not depend on case, and only the character after '-' is looked at, so "-80" acts as
// "-8" and "-nx" as "-n".
TEST(CommandLineTest, OptionsSetTheStartUpSwitches) {
  const std::vector<RunCase> cases = {
      // No arguments: 640 x 480, COM1, the link on, no logging.
      {{}, {}},
      {{"-2", "-8"}, {.use_com2 = 1, .large_screen = 1}},
      {{"-8"}, {.large_screen = 1}},
      {{"-2"}, {.use_com2 = 1}},
      {{"-n"}, {.link_enabled = 0}},
      {{"-N"}, {.link_enabled = 0}},
      // Only the second character counts.
      {{"-nx"}, {.link_enabled = 0}},
      {{"-80"}, {.large_screen = 1}},
      {{"-s"}, {.usb_stick_allowed = 1}},
      {{"-S"}, {.usb_stick_allowed = 1}},
      {{"-u"}, {.firmware_update_allowed = 1}},
      {{"-U"}, {.firmware_update_allowed = 1}},
      {{"-l"}, {.logging_switch = 1}},
      {{"-L"}, {.logging_switch = 1}},
      {{"-l", "-s", "-u", "-n", "-2", "-8"},
       {.link_enabled = 0,
        .firmware_update_allowed = 1,
        .usb_stick_allowed = 1,
        .logging_switch = 1,
        .use_com2 = 1,
        .large_screen = 1}},
      // Repeating an option changes nothing.
      {{"-n", "-n"}, {.link_enabled = 0}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.outcome, Outcome::Run);
    EXPECT_EQ(line.switches.LinkEnabled, c.expected.link_enabled);
    EXPECT_EQ(line.switches.FirmwareUpdateAllowed, c.expected.firmware_update_allowed);
    EXPECT_EQ(line.switches.UsbStickAllowed, c.expected.usb_stick_allowed);
    EXPECT_EQ(line.switches.LoggingSwitch, c.expected.logging_switch);
    EXPECT_EQ(line.switches.UseCom2, c.expected.use_com2);
    EXPECT_EQ(line.switches.LargeScreen, c.expected.large_screen);
    // Set from the environment and by start-up, never by the command line.
    EXPECT_EQ(line.switches.UsbOn, 0);
    EXPECT_EQ(line.switches.DisplayReady, 0);
  }
}

struct StopCase {
  std::vector<std::string> arguments;
  Outcome outcome;
  std::string offending_argument;
};

// Parsing stops at the first argument that is not a known option, or at -v. For example {"-n",
// "-x", "help"} ends at "-x" as UnknownOption, and "help" is never looked at. Only UnknownOption
// names the offending argument; NotASwitch and Version leave it empty. A lone "-" or an empty
// argument also stops the run.
TEST(CommandLineTest, TheFirstArgumentThatEndsTheProgramDecides) {
  const std::vector<StopCase> cases = {
      {{"-x"}, Outcome::UnknownOption, "-x"},
      {{"-xyz"}, Outcome::UnknownOption, "-xyz"},
      {{"-"}, Outcome::UnknownOption, "-"},
      {{"-n", "-9"}, Outcome::UnknownOption, "-9"},
      {{"-n", "-x", "help"}, Outcome::UnknownOption, "-x"},
      {{"help"}, Outcome::NotASwitch, ""},
      {{""}, Outcome::NotASwitch, ""},
      {{"n"}, Outcome::NotASwitch, ""},
      {{"-n", "help", "-x"}, Outcome::NotASwitch, ""},
      {{"-v"}, Outcome::Version, ""},
      {{"-V"}, Outcome::Version, ""},
      // -v stops the parsing: what follows is never looked at.
      {{"-v", "-x"}, Outcome::Version, ""},
      {{"-v", "help"}, Outcome::Version, ""},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.outcome, c.outcome);
    EXPECT_EQ(line.offending_argument, c.offending_argument);
  }
}

// -2 and -8 come before -v and are kept. The -n after it is never read, so LinkEnabled stays at
// its default of 1.
TEST(CommandLineTest, OptionsBeforeTheStopAreKept) {
  const CommandLine line = ParseCommandLine({"-2", "-8", "-v", "-n"});
  EXPECT_EQ(line.outcome, Outcome::Version);
  EXPECT_EQ(line.switches.UseCom2, 1);
  EXPECT_EQ(line.switches.LargeScreen, 1);
  EXPECT_EQ(line.switches.LinkEnabled, 1);
}

// The text is compared byte for byte: each line starts with a newline, and the last one ends in a
// blank.
TEST(CommandLineTest, UsageHasTheSevenLinesInOrder) {
  EXPECT_STREQ(UsageText(),
               "\n-l = Logging active"
               "\n-v = Version info"
               "\n-2 = COM2"
               "\n-8 = 800 x 600"
               "\n-u = ColdFire update mogelijk"
               "\n-s = USB stick mogelijk"
               "\n-n = No communication at all ");
}

// The machine number gets leading zeros up to five digits, and a longer one is written in full.
// For example, 7 gives "MNR:00007" and 123456 gives "MNR:123456". Each is followed by two blanks
// and "05.07".
TEST(CommandLineTest, VersionTextShowsTheMachineNumberInDecimalDigits) {
  struct Case {
    uint32_t machine_number;
    const char* text;
  };
  for (const Case& c : {Case{1234, "MNR:01234  05.07"}, Case{40000, "MNR:40000  05.07"},
                        Case{0, "MNR:00000  05.07"}, Case{99999, "MNR:99999  05.07"},
                        Case{7, "MNR:00007  05.07"}, Case{123456, "MNR:123456  05.07"}}) {
    EXPECT_EQ(VersionText(c.machine_number), c.text) << c.machine_number;
  }
}

}  // namespace
}  // namespace app
