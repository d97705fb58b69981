// Time sources: a monotonic millisecond clock for deadlines and rates, the
// time of day for the keyboard time-out, and calendar seconds for files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// Milliseconds since 1970 (calendar time), for time stamps kept in records.
int64_t CalendarMs();

// Calendar seconds as local time in ISO 8601 with the offset from UTC,
// "2024-03-05T14:07:09+01:00".
std::string LocalIsoTime(int64_t seconds);
// Local time written as "2024-03-05", "2024-03-05T14:07" or
// "2024-03-05T14:07:09" (a blank may stand for the T) to calendar seconds;
// nullopt when the text is not such a time.
std::optional<int64_t> ParseLocalTime(std::string_view text);

}  // namespace platform
