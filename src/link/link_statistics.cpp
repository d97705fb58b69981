#include "link/link_statistics.h"

#include <cstdio>

#include "platform/error_stop.h"

namespace unit_link {

LinkCounters link_counters;

std::string LinkStatisticsText() {
  char text[128];
  std::snprintf(text, sizeof text, "@ line:%ld  time:%d chck:%d stat:%d min1:%d full:%d",
                static_cast<long>(link_counters.line), link_counters.time, link_counters.chck,
                link_counters.stat, link_counters.min1, link_counters.full);
  return text;
}

void LinkStatisticsStop() { platform::ErrorStop(LinkStatisticsText()); }

}  // namespace unit_link
