// "Overgewicht statistiek" (test screen F4): the over-weight histogram that
// the status poll collects from the packs delivered, as 50 bars scaled to the
// largest class or as pages of text lines of 15 classes each.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/live_values.h"
#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

ui::ScreenTable& OverweightStatisticsTable();
// The screen's objects that take language messages.
service::ScreenLanguage OverweightStatisticsLanguage();

// Drawn over the screen that is current (the test screen), which is drawn
// again on leaving with Esc or F2. Returns 27.
int16_t OverweightStatisticsScreen();

constexpr int kStatisticsLinesPerPage = 15;

// The height of a class's bar: the full chart height for the largest count,
// the others in proportion (truncated).
int OverweightBarHeight(uint32_t count, uint32_t largest);

// The text lines of a page: "van:<lower> tot <upper>  cnt:<count>" for each
// class of the class table on that page; empty lines past the last class.
// Classes beyond the table (the one above its last bound) are not listed.
std::array<std::string, kStatisticsLinesPerPage> OverweightTextPage(const unit_link::OverweightStatistics& statistics,
                                                                   int page);
// Whether a page lists at least one class.
bool OverweightPageHasClasses(int page);

}  // namespace screens
