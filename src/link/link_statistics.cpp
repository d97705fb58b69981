#include "link/link_statistics.h"

#include <cstdio>

#include "platform/error_stop.h"
#include "link/console_link.h"

namespace unit_link {

std::string LinkStatisticsText(const LinkCounters& counters) {
  char text[128];
  std::snprintf(text, sizeof text, "@ line:%ld  time:%d chck:%d stat:%d min1:%d full:%d",
                static_cast<long>(counters.line), counters.time, counters.chck, counters.stat, counters.min1,
                counters.full);
  return text;
}

void LinkStatisticsStop() { platform::ErrorStop(LinkStatisticsText(ConsoleLink().serial.counters())); }

}  // namespace unit_link
