/*
 * Reads the counts off the main screen's text objects and turns them into numbers and JSON. Each
 * field's shown text goes through ShownNumber, so a value is exactly what the screen displays, and
 * anything that does not parse becomes null in the JSON. Nothing is read until the unit's live
 * values are known.
 */
#include "app/console_counts.h"

#include <nlohmann/json.hpp>

#include "link/status_poll.h"
#include "screens/main_screen.h"
#include "ui/screen_object.h"

namespace app {

namespace {

struct LaneObjects {
  int16_t to_pack;
  int16_t delivered;
  int16_t rate;
};
// The main screen's fields under "A" and "B".
constexpr LaneObjects kLaneA{117, 119, 123};
constexpr LaneObjects kLaneB{118, 120, 124};
constexpr int16_t kTotalId = 116;

// A missing object is read through whatever FindObject returns for it; text that is not a number
// gives none.
std::optional<long> ObjectNumber(ui::ScreenTable& table, int16_t id) {
  return ShownNumber(ui::TextOf(ui::FindObject(table, id)));
}

LaneCounts LaneOf(ui::ScreenTable& table, const LaneObjects& objects) {
  return {ObjectNumber(table, objects.to_pack), ObjectNumber(table, objects.delivered),
          ObjectNumber(table, objects.rate)};
}

nlohmann::ordered_json Number(const std::optional<long>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json LaneJson(const LaneCounts& lane) {
  return {{"to_pack", Number(lane.to_pack)},
          {"delivered", Number(lane.delivered)},
          {"rate_per_hour", Number(lane.rate_per_hour)}};
}

}  // namespace

// Blanks are trimmed at both ends and trailing NULs at the end, then group points are skipped
// wherever they stand. Example: "  1.234.567" gives 1234567; "-12" gives -12; ".5", "5.", "1..2",
// "-" and "#####" give none; "1.2" gives 12.
std::optional<long> ShownNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos)
    return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c == '.') continue;
    // A digit arriving after the value has passed 100,000,000,000 gives none instead of an ever
    // larger number.
    if (c < '0' || c > '9' || value > 100000000000L) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

ConsoleCounts CurrentConsoleCounts() {
  ui::ScreenTable& main_table = screens::MainScreenTable();
  ConsoleCounts counts;
  // Before the unit's first live page the screen shows its start values,
  // which are nobody's counts.
  if (!unit_link::LiveValuesKnown()) return counts;
  counts.lane_a = LaneOf(main_table, kLaneA);
  counts.lane_b = LaneOf(main_table, kLaneB);
  counts.total = ObjectNumber(main_table, kTotalId);
  return counts;
}

std::string ConsoleCountsJson(const ConsoleCounts& counts) {
  // ordered_json keeps the keys in the order they are set, so the output always reads lanes and
  // then total.
  nlohmann::ordered_json json;
  json["lanes"] = {{"A", LaneJson(counts.lane_a)}, {"B", LaneJson(counts.lane_b)}};
  json["total"] = Number(counts.total);
  return json.dump();
}

}  // namespace app
