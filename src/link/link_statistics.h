// The six counters of the serial link and the stop that shows them: the way
// the operator ends the console ('@', Ctrl-C, Ctrl-Break).
#pragma once

#include <cstdint>
#include <string>

namespace unit_link {

struct LinkCounters {
  int32_t line = 0;  // receiver line-status errors
  int16_t time = 0;  // replies ended by silence with a length other than 133 or 134
  int16_t chck = 0;  // replies with a bad checksum
  int16_t stat = 0;  // replies that were not the status page asked for
  int16_t min1 = 0;  // replies ended by silence one byte short (133 bytes)
  int16_t full = 0;  // replies of 134 bytes ended by silence, not taken up earlier
};

// "@ line:%ld  time:%d chck:%d stat:%d min1:%d full:%d"
std::string LinkStatisticsText(const LinkCounters& counters);

// Ends the console through the error stop with the statistics line.
[[noreturn]] void LinkStatisticsStop();

}  // namespace unit_link
