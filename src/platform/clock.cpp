/*
 * Supplies the console's monotonic and calendar time through one swappable Clock. Each free
 * function asks InUse(), which returns the clock installed by UseClock or, when none is, a
 * SystemClock built on first use. The system clock's monotonic reading counts from that
 * construction, so it starts near zero. LocalIsoTime and ParseLocalTime convert between calendar
 * seconds and local wall-clock text using the C library's time zone rules.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  int64_t MonotonicMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  int64_t CalendarMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

 private:
  // Taken when the function-local static is first built, so the system clock's monotonic
  // milliseconds run from the first call to InUse, not from process start.
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

Clock* clock_in_use = nullptr;

Clock& InUse() { return clock_in_use != nullptr ? *clock_in_use : TheSystemClock(); }

}  // namespace

void UseClock(Clock* clock) { clock_in_use = clock; }

int64_t MonotonicMs() { return InUse().MonotonicMs(); }

// Integer division truncates toward zero: 1999 ms gives 1 s.
int64_t CalendarSeconds() { return CalendarMs() / 1000; }

int64_t CalendarMs() { return InUse().CalendarMs(); }

std::string LocalIsoTime(int64_t seconds) {
  const auto time = static_cast<time_t>(seconds);
  tm local{};
  if (localtime_r(&time, &local) == nullptr) return std::to_string(seconds);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  // strftime gives +0100; ISO 8601 writes the offset as +01:00.
  const std::string iso = text;
  // A text shorter than five characters cannot end in a four-digit offset, so it is returned
  // unchanged.
  if (iso.size() < 5) return iso;
  // Splits off the last two digits: "2024-03-05T14:07:09+0100" becomes
  // "2024-03-05T14:07:09+01:00".
  return iso.substr(0, iso.size() - 2) + ":" + iso.substr(iso.size() - 2);
}

std::optional<int64_t> ParseLocalTime(std::string_view text) {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  char separator = 'T';
  char rest = 0;
  const std::string copy(text);
  const int fields = std::sscanf(copy.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &year, &month, &day, &separator, &hour,
                                 &minute, &second, &rest);
  // sscanf counts filled fields: "2024-03-05" gives 3, "2024-03-05T14:07" gives 6, a full time
  // gives 7. With 6 the length of 16 rejects trailing text. Anything after a full time fills
  // `rest` and gives 8, which is refused.
  const bool date_only = fields == 3;
  const bool with_minutes = fields == 6 && copy.size() == 16;
  const bool with_seconds = fields == 7;
  if (!(date_only || with_minutes || with_seconds)) return std::nullopt;
  if (!date_only && separator != 'T' && separator != ' ') return std::nullopt;
  // Day 31 passes for every month, and second 60 is allowed; mktime normalises these, so
  // "2024-02-31" becomes 2 March.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide from the local rules whether daylight saving applies on that date.
  local.tm_isdst = -1;
  const time_t seconds = std::mktime(&local);
  if (seconds == static_cast<time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(seconds);
}

}  // namespace platform
