// What the end-to-end runs of the console share: the environment every run
// starts from (its own drive C, nothing taken over by chance from whoever
// runs the tests) and the text of the stop that ends a run by hand.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

namespace e2e {

// The last words of a console ended by '@', Ctrl-C or a signal while the
// link has not counted a single fault: on standard error that this is the
// normal end and what the counters count, then the stop on standard output.
inline constexpr const char* kStatisticsStop =
    "zelo: ended on request ('@', Ctrl-C, Ctrl-Break or a stop signal): the normal way out, not a fault.\n"
    "zelo: the counters below are the faults the serial link saw since the start:\n"
    "        line  receiver line errors (framing, parity, overrun)\n"
    "        time  replies cut off by silence at another length than 133 or 134 bytes\n"
    "        chck  replies with a bad checksum\n"
    "        stat  replies that were not the status page asked for\n"
    "        min1  replies one byte short (133 bytes)\n"
    "        full  whole replies of 134 bytes, taken only after the silence\n"
    "\n\n@ line:0  time:0 chck:0 stat:0 min1:0 full:0\n\nERROR STOP\n\n";

// The last words of a console stopped by SIGTERM (the service manager's
// stop): the same counters, no "ERROR STOP", and exit code 0.
inline constexpr const char* kCleanStop =
    "zelo: stopped by the service manager or an administrator (SIGTERM): the normal way out, not a fault.\n"
    "zelo: the counters below are the faults the serial link saw since the start (see the README).\n"
    "\n\n@ line:0  time:0 chck:0 stat:0 min1:0 full:0\n\nSTOPPED\n\n";

// Keys from the main screen to the "Backup" tab: F6 opens the options menu
// on "Wijzig", and Tab goes on tab by tab (it stays on the last one), over
// whichever tabs lie between. Tabs that send a command to the unit on entry
// hold the script's keys until it has gone out (or the link has been down
// too long), so the keys need no pauses.
inline constexpr const char* kToBackupTab = "F6\nTab\nTab\nTab\nTab\nTab\n";

// ZELO_ROOT is the directory given; the key script and the snapshot only
// when given (empty means "not set" to the console). The display is headless
// unless the caller sets ZELO_DISPLAY afterwards.
inline std::map<std::string, std::string> ConsoleEnvironment(const std::string& root,
                                                             const std::string& key_script = "",
                                                             const std::string& snapshot = "") {
  std::map<std::string, std::string> environment = {
      {"ZELO_ROOT", root},
      {"ZELO_KEYS", key_script},
      {"ZELO_SNAPSHOT", snapshot},
      {"ZELO_DISPLAY", "headless"},
      {"ZELO_FULLSCREEN", ""},
      {"USB", ""},
      {"ZELO_SERVICE_PASSWORD", ""},
      {"ZELO_REMOTE", ""},
      {"ZELO_REMOTE_TOKEN", ""},
      {"ZELO_MQTT", ""},
      {"ZELO_MQTT_CA", ""},
      {"ZELO_MQTT_USER", ""},
      {"ZELO_MQTT_PASSWORD", ""},
  };
  // A sanitizer build reports leaks at exit; those inside the system's
  // display libraries are not ours and must not change what the run prints.
  if (std::getenv("LSAN_OPTIONS") == nullptr)
    environment["LSAN_OPTIONS"] = "suppressions=" ZELO_SOURCE_DIR "/tests/lsan_suppressions.txt";
  return environment;
}

}  // namespace e2e
