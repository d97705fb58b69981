/*
 * Turns a weigh bucket's state and value into the texts of the bucket screens, with the lane word
 * taken from the message table.
 */
#include "link/bucket_screen_values.h"

#include <cstdio>

#include "link/unit_texts.h"
#include "formats/machine_config.h"
#include "formats/message_table.h"
#include "formats/weights.h"

namespace unit_link {
namespace {

// "Baan".
constexpr int kMsgLane = 305;

}  // namespace

std::string BucketLine(int bucket, int state_code) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %d : %s", formats::MessageText(kMsgLane).c_str(), bucket,
                BucketStateText(state_code).c_str());
  return text;
}

// Converter counts stay whole numbers; a weight goes through the display unit's conversion, is
// narrowed to float, and gets three decimals.
std::string BucketValueText(int16_t value, BucketValueView view, bool pounds, char separator) {
  if (view == BucketValueView::ConverterCounts) return std::to_string(value);
  return formats::FormatDecimal(static_cast<float>(formats::DisplayUnits(value, pounds)), 3, separator);
}

}  // namespace unit_link
