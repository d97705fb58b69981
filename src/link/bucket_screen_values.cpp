#include "link/bucket_screen_values.h"

#include <cstdio>
#include <vector>

#include "link/protocol_constants.h"
#include "link/status_block.h"
#include "link/unit_texts.h"
#include "formats/machine_config.h"
#include "ui/message_texts.h"
#include "ui/render.h"

namespace unit_link {

int16_t selected_bucket = 1;
int16_t test_value_is_weight = 1;

const std::array<int16_t, 16> kBucketValueIds = {159, 160, 161, 162, 163, 164, 165, 166,
                                                 167, 168, 169, 170, 508, 509, 510, 511};

namespace {

namespace st = protocol::status;

constexpr int kBucketCount = 16;
constexpr int16_t kBucketButtonId = 142;
constexpr int16_t kBucketLineId = 303;

struct Registration {
  ui::ScreenTable* table = nullptr;
  BucketValueView view = BucketValueView::Weights;
};

std::vector<Registration>& Registrations() {
  static std::vector<Registration> registrations;
  return registrations;
}

// The unit's outputs (page 1 word 32) and the test screen buttons that show
// them pressed while they are on.
struct OutputButton {
  uint16_t bit;
  int16_t id;
};
constexpr OutputButton kOutputButtons[] = {
    {0x04, 203},  // flap A/B
    {0x08, 209},  // discharge lane A
    {0x10, 210},  // discharge lane B
    {0x01, 211},  // continue A
    {0x02, 212},  // continue B
};

// Pressed (2) while on, normal (0) while off; true when the look changed.
bool FollowOnOff(ui::ScreenObject& button, bool on) {
  const int16_t wanted = on ? 2 : 0;
  if (button.highlight == wanted) return false;
  button.highlight = wanted;
  button.redraw = 1;
  return true;
}

void ShowOutputs(ui::ScreenTable& table) {
  const auto outputs = static_cast<uint16_t>(StatusWord(st::kOutputsWord));
  bool changed = false;
  for (const OutputButton& output : kOutputButtons) {
    ui::ScreenObject& button = ui::FindObject(table, output.id);
    if (&button == &ui::SpareObject()) continue;
    changed = FollowOnOff(button, (outputs & output.bit) != 0) || changed;
  }
  if (changed) ui::DrawTable(table);
}

void ShowValues(ui::ScreenTable& table, BucketValueView view) {
  const bool pounds = formats::machine_config.Lbs != 0 && test_value_is_weight != 0;
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    const int16_t value = StatusWord(static_cast<int>(st::kBucketValues) + 2 * bucket);
    ui::SetObjectText(table, kBucketValueIds[static_cast<std::size_t>(bucket)], BucketValueText(value, view, pounds));
  }
}

void ShowSelectedBucketState(ui::ScreenTable& table) {
  const int bucket = selected_bucket >= 1 && selected_bucket <= kBucketCount ? selected_bucket : 1;
  const int state = StatusByte(static_cast<int>(st::kBucketStates) + bucket - 1);
  ui::SetObjectText(table, kBucketLineId, BucketLine(bucket, state));
}

// Every visible bucket button (the buttons with id 142) is pressed while its
// bucket is switched on (page 1 word 100, bit n - 1 for bucket n).
void ShowActiveBuckets(ui::ScreenTable& table) {
  const auto active = static_cast<uint16_t>(StatusWord(st::kBucketButtons));
  for (ui::ScreenObject& object : table) {
    if (object.type != ui::OBJ_BUTTON || object.id != kBucketButtonId) continue;
    const ui::ParsedNumber number = ui::ParseInteger(ui::TextOf(object));
    if (number.status != 1 || number.value < 1 || number.value > kBucketCount) continue;
    FollowOnOff(object, (active & (1u << (number.value - 1))) != 0);
  }
}

}  // namespace

void RegisterBucketScreen(ui::ScreenTable& table, BucketValueView view) {
  for (Registration& registration : Registrations()) {
    if (registration.table == &table) {
      registration.view = view;
      return;
    }
  }
  Registrations().push_back({&table, view});
}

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

void ShowBucketScreenValues() {
  ui::ScreenTable* current = ui::CurrentTable();
  if (current == nullptr) return;
  for (const Registration& registration : Registrations()) {
    if (registration.table != current) continue;
    if (registration.view == BucketValueView::Weights) ShowOutputs(*current);
    ShowValues(*current, registration.view);
    ShowSelectedBucketState(*current);
    ShowActiveBuckets(*current);
    return;
  }
}

}  // namespace unit_link
