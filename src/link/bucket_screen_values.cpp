#include "link/bucket_screen_values.h"

#include <cstdio>

#include "link/unit_texts.h"
#include "formats/machine_config.h"
#include "ui/message_texts.h"
#include "ui/screen_object.h"

namespace unit_link {

std::string BucketLine(int bucket, int state_code) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %d : %s", ui::MessageText(ui::MSG_LANE).c_str(), bucket,
                BucketStateText(state_code).c_str());
  return text;
}

std::string BucketValueText(int16_t value, BucketValueView view, bool pounds) {
  if (view == BucketValueView::ConverterCounts) return std::to_string(value);
  const double shown = pounds ? value * formats::kPoundsPerKilogram / 1000.0 : value / 1000.0;
  return ui::FormatObjectFloat(static_cast<float>(shown), 3);
}

}  // namespace unit_link
