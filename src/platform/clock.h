// Time sources: a monotonic millisecond clock for deadlines and rates, the
// time of day for the keyboard time-out, and calendar seconds for files.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the console started, monotonic.
int64_t MonotonicMs();

struct TimeOfDay {
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};
TimeOfDay LocalTimeOfDay();

// Seconds since 1970 (calendar time).
int64_t CalendarSeconds();

}  // namespace platform
