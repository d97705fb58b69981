// The counts as the main screen shows them, for the world outside: per lane
// the packs still to pack, the packs delivered and the packs per hour, and
// the total. Gathered on the console's thread from the main screen's
// objects, so a reader sees what the operator sees.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

struct LaneCounts {
  std::optional<long> to_pack;
  std::optional<long> delivered;
  std::optional<long> rate_per_hour;  // none while the screen shows "#####"
};

struct ConsoleCounts {
  LaneCounts lane_a;
  LaneCounts lane_b;
  std::optional<long> total;
};

// Console thread only.
ConsoleCounts CurrentConsoleCounts();

// {"lanes":{"A":{"to_pack":50,"delivered":12,"rate_per_hour":3600},
//           "B":{...}},
//  "total":1234567}
// A value the screen does not show as a number is null.
std::string ConsoleCountsJson(const ConsoleCounts& counts);

// The number a counts field shows ("    12", "1.234.567" with its group
// points), or none for anything else ("#####", blanks).
std::optional<long> ShownNumber(std::string_view text);

}  // namespace app
