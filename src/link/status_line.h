// The status line of every screen, built from the unit's status block: the
// machine state flags and phase on page 0, then bucket alarms, unit errors and
// faults, each replacing the one before, so the most serious one shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace unit_link {

struct StatusLine {
  std::string text;
  bool alarm = false;
};

// previous: the text the status line object holds now. banen: the number of
// weigh buckets, which bounds the alarm bits looked at.
StatusLine BuildStatusLine(int page, std::string_view previous, const std::array<uint8_t, 128>& status,
                           int banen);

}  // namespace unit_link
