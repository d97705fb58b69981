#include "link/link_statistics.h"

#include <cstdio>

#include "platform/error_stop.h"
#include "platform/keyboard.h"
#include "link/console_link.h"

namespace unit_link {

std::string LinkStatisticsText(const LinkCounters& counters) {
  char text[128];
  std::snprintf(text, sizeof text, "@ line:%ld  time:%d chck:%d stat:%d min1:%d full:%d",
                static_cast<long>(counters.line), counters.time, counters.chck, counters.stat, counters.min1,
                counters.full);
  return text;
}

// The stop's lines are the original's, which service staff know; the words
// before them say that this is the normal way out and what is counted.
constexpr const char* kOperatorEndExplained =
    "zelo: ended on request ('@', Ctrl-C, Ctrl-Break or a stop signal): the normal way out, not a fault.\n"
    "zelo: the counters below are the faults the serial link saw since the start:\n"
    "        line  receiver line errors (framing, parity, overrun)\n"
    "        time  replies cut off by silence at another length than 133 or 134 bytes\n"
    "        chck  replies with a bad checksum\n"
    "        stat  replies that were not the status page asked for\n"
    "        min1  replies one byte short (133 bytes)\n"
    "        full  whole replies of 134 bytes, taken only after the silence\n";

// A stop signal (SIGTERM) is how the service manager ends the console: the
// same counters, but no "ERROR STOP" in the journal and exit code 0.
constexpr const char* kStopSignalExplained =
    "zelo: stopped by the service manager or an administrator (SIGTERM): the normal way out, not a fault.\n"
    "zelo: the counters below are the faults the serial link saw since the start (see the README).\n";

void LinkStatisticsStop() {
  const std::string counters = LinkStatisticsText(ConsoleLink().serial.counters());
  if (platform::StopSignalled()) platform::CleanStop(counters, kStopSignalExplained);
  platform::ErrorStop(counters, kOperatorEndExplained);
}

}  // namespace unit_link
