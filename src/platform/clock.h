// The console's time: one monotonic millisecond clock for every deadline,
// time-out, silence and rate (the key wait, the link, the screens, the
// service functions), and the calendar for what is shown or recorded as a
// time of day. Both come from one Clock, the system's, which a test may put
// a clock it moves by hand in place of, so that a silence of seconds costs
// none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the console started, monotonic.
  virtual int64_t MonotonicMs() = 0;
  // Milliseconds since 1970 (calendar time).
  virtual int64_t CalendarMs() = 0;
};

// Puts a clock in place of the system's; nullptr gives the system's back.
void UseClock(Clock* clock);

// The clock in use.
int64_t MonotonicMs();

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
