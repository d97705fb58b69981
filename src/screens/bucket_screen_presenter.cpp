#include "screens/bucket_screen_presenter.h"

#include <vector>

#include "formats/weights.h"
#include "link/live_values.h"
#include "screens/bucket_rows.h"
#include "service/machine_config.h"
#include "ui/render.h"

namespace screens {
namespace {

constexpr int16_t kBucketLineId = 303;

struct Registration {
  ui::ScreenTable* table = nullptr;
  unit_link::BucketValueView view = unit_link::BucketValueView::Weights;
};

std::vector<Registration>& Registrations() {
  static std::vector<Registration> registrations;
  return registrations;
}

int selected_bucket = 1;
bool test_value_is_weight = true;
// The unit has not answered for the limit: the buckets' values are not live.
bool values_stale = false;

// The unit's outputs and the test screen buttons that show them pressed
// while they are on.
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

void ShowOutputs(ui::ScreenTable& table, uint16_t outputs) {
  bool changed = false;
  for (const OutputButton& output : kOutputButtons) {
    ui::ScreenObject& button = ui::FindObject(table, output.id);
    if (&button == &ui::SpareObject()) continue;
    changed = FollowOnOff(button, (outputs & output.bit) != 0) || changed;
  }
  if (changed) ui::DrawTable(table);
}

void ShowValues(ui::ScreenTable& table, unit_link::BucketValueView view, const std::array<int16_t, 16>& values) {
  const bool pounds = formats::machine_config.Lbs != 0 && test_value_is_weight;
  for (std::size_t bucket = 0; bucket < values.size(); ++bucket)
    ui::SetObjectText(table, kBucketValueIds[bucket], unit_link::BucketValueText(values[bucket], view, pounds, ui::DecimalSeparator()));
}

// Dashes in place of the buckets' values while the unit does not answer; its
// next page 1 brings them back.
void ShowValuesNotLive(ui::ScreenTable& table) {
  for (const int16_t id : kBucketValueIds) {
    const ui::ScreenObject& object = ui::FindObject(table, id);
    if (&object != &ui::SpareObject()) ui::SetObjectText(table, id, formats::NotLiveText(ui::TextOf(object)));
  }
}

void ShowSelectedBucketState(ui::ScreenTable& table, const std::array<uint8_t, 16>& states) {
  const int bucket = selected_bucket >= 1 && selected_bucket <= kBucketRows ? selected_bucket : 1;
  ui::SetObjectText(table, kBucketLineId, unit_link::BucketLine(bucket, states[static_cast<std::size_t>(bucket - 1)]));
}

// Every visible bucket button (the buttons with id 142) is pressed while its
// bucket is switched on (bit n - 1 for bucket n).
void ShowActiveBuckets(ui::ScreenTable& table, uint16_t active) {
  for (ui::ScreenObject& object : table) {
    if (object.type != ui::OBJ_BUTTON || object.id != kBucketButtonId) continue;
    const ui::ParsedNumber number = ui::ParseInteger(ui::TextOf(object));
    if (number.status != 1 || number.value < 1 || number.value > kBucketRows) continue;
    FollowOnOff(object, (active & (1u << (number.value - 1))) != 0);
  }
}

bool IsRegistered(const ui::ScreenTable* table) {
  for (const Registration& registration : Registrations())
    if (registration.table == table) return true;
  return false;
}

void PresentBucketValues(const unit_link::LiveValues& values, unit_link::LiveChange change) {
  ui::ScreenTable* current = ui::CurrentTable();
  if (change == unit_link::LiveChange::ValuesLive) values_stale = false;
  if (change == unit_link::LiveChange::ValuesStale) {
    values_stale = true;
    if (current != nullptr && IsRegistered(current)) {
      ShowValuesNotLive(*current);
      ui::DrawTable(*current);
    }
  }
  if (change != unit_link::LiveChange::BucketValues) return;
  if (current == nullptr) return;
  for (const Registration& registration : Registrations()) {
    if (registration.table != current) continue;
    if (registration.view == unit_link::BucketValueView::Weights) ShowOutputs(*current, values.outputs.value);
    ShowValues(*current, registration.view, values.bucket_values.value);
    ShowSelectedBucketState(*current, values.bucket_states.value);
    ShowActiveBuckets(*current, values.active_buckets.value);
    return;
  }
}

}  // namespace

void RegisterBucketScreen(ui::ScreenTable& table, unit_link::BucketValueView view) {
  // Values left from an earlier visit are no more live than the unit.
  if (values_stale) ShowValuesNotLive(table);
  for (Registration& registration : Registrations()) {
    if (registration.table == &table) {
      registration.view = view;
      return;
    }
  }
  Registrations().push_back({&table, view});
}

int SelectedBucket() { return selected_bucket; }
void SelectBucket(int bucket) { selected_bucket = bucket; }
void SetTestValueIsWeight(bool weight) { test_value_is_weight = weight; }

void RegisterBucketScreenPresenter() { unit_link::AddLivePresenter(PresentBucketValues); }

}  // namespace screens
