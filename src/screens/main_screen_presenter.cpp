// The unit's live values on the main screen: the production counters and
// set weight of every live page, and each lane's last pack as it comes;
// dashes while the unit does not answer, and lane B once it packs there.
#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <string>

#include "formats/weights.h"
#include "link/live_values.h"
#include "screens/main_screen.h"
#include "formats/weighing_program.h"
#include "service/machine_config.h"
#include "ui/render.h"
#include "ui/screen_object.h"

namespace screens {
namespace {

constexpr int16_t kTotalId = 116;
constexpr int16_t kToPackAId = 117;
constexpr int16_t kToPackBId = 118;
constexpr int16_t kCountAId = 119;
constexpr int16_t kCountBId = 120;
constexpr int16_t kSetWeightId = 125;
constexpr int16_t kDeliveredWeightId = 126;
constexpr int16_t kDeliveredLaneId = 127;
constexpr int16_t kProgramNameId = 130;
constexpr int16_t kProgramNumberId = 133;

// The objects of a lane's last pack.
struct LaneObjects {
  const char* label;
  int16_t overweight_id;
  int16_t rate_id;
};
constexpr LaneObjects kLaneObjects[] = {{"A", 121, 123}, {"B", 122, 124}};

// Every object that shows what the unit does now.
constexpr std::array<int16_t, 11> kLiveObjectIds = {
    kTotalId, kToPackAId, kToPackBId, kCountAId, kCountBId,
    kLaneObjects[0].overweight_id, kLaneObjects[1].overweight_id, kLaneObjects[0].rate_id, kLaneObjects[1].rate_id,
    kSetWeightId, kDeliveredWeightId};

// What those objects showed when the unit stopped answering: shown again
// when it answers, until its replies bring newer values (the last pack's
// weight and the rates change only with the next pack).
std::array<std::string, kLiveObjectIds.size()> kept_texts;

// Lane B's counter as the last live page had it, to see it move on.
unit_link::Known<uint16_t> lane_b_count;

bool Pounds() { return formats::machine_config.Lbs != 0; }

void ShowProduction(ui::ScreenTable& table, const unit_link::LiveValues& values) {
  ui::SetObjectText(table, kTotalId, formats::FormatThousands(values.total.value));
  ui::SetObjectText(table, kToPackAId, fmt::format("{:5}", values.to_pack_a.value));
  ui::SetObjectText(table, kToPackBId, fmt::format("{:5}", values.to_pack_b.value));
  ui::SetObjectText(table, kSetWeightId,
                    formats::FormatSetWeight(values.set_weight.value, Pounds(), ui::WeightsInGrams(), ui::CurrentWeightStyle()));
  ui::SetObjectText(table, kCountAId, fmt::format("{:5}", values.count_a.value));
  ui::SetObjectText(table, kCountBId, fmt::format("{:5}", values.count_b.value));
}

// The weight of the lane's last pack and the lane's letter, its average
// over-weight, and its rate once three packs are in.
void ShowLastPack(ui::ScreenTable& table, const LaneObjects& lane, const unit_link::LanePack& pack) {
  const auto& config = formats::machine_config;
  ui::BuildWeightFormat(Pounds());
  ui::SetObjectText(table, kDeliveredWeightId,
                    formats::FormatDeliveredWeight(pack.weight, Pounds(), ui::WeightsInGrams(), config.Afronden != 0,
                                                   config.IJkeenheid, ui::CurrentWeightStyle()));
  ui::SetObjectText(table, kDeliveredLaneId, lane.label);
  ui::SetObjectText(table, lane.overweight_id, formats::FormatOverweight(pack.overweight, Pounds()));
  if (!pack.rate.empty()) ui::SetObjectText(table, lane.rate_id, pack.rate);
}

void DrawWhenShown(ui::ScreenTable& table) {
  if (ui::CurrentTable() == &table) ui::DrawTable(table);
}

void ShowNotLive(ui::ScreenTable& table) {
  for (std::size_t i = 0; i < kLiveObjectIds.size(); ++i) {
    kept_texts[i] = std::string(ui::TextOf(ui::FindObject(table, kLiveObjectIds[i])));
    ui::SetObjectText(table, kLiveObjectIds[i], formats::NotLiveText(kept_texts[i]));
  }
  DrawWhenShown(table);
}

// The weights with the separator of the language loaded now (one may have
// been loaded while the unit was away).
void ShowLiveAgain(ui::ScreenTable& table) {
  for (std::size_t i = 0; i < kLiveObjectIds.size(); ++i) {
    std::string text = kept_texts[i];
    if (kLiveObjectIds[i] == kSetWeightId || kLiveObjectIds[i] == kDeliveredWeightId) {
      for (char& c : text)
        if (c == ',' || c == '.') c = ui::DecimalSeparator();
    }
    ui::SetObjectText(table, kLiveObjectIds[i], text);
  }
  DrawWhenShown(table);
}

// The unit packs on lane B (its counter moved on, not back to a reset)
// while the screen hides the lane: the lane is shown, so that no pack goes
// where the operator cannot see it.
void ShowLaneBWhenItPacks(const unit_link::LiveValues& values) {
  const uint16_t count = values.count_b.value;
  const auto step = static_cast<uint16_t>(count - lane_b_count.value);
  if (lane_b_count.known && step != 0 && step < 0x8000) ShowLaneBColumn();
  lane_b_count.Set(count);
}

void ShowProgramSent(ui::ScreenTable& table, const unit_link::LiveValues& values) {
  const int number = values.program_sent.value;
  // The weights the screens show follow the program's unit.
  ui::SetWeightsInGrams(!(values.program_accumulation.known && values.program_accumulation.value));
  ui::SetObjectText(table, kProgramNameId, formats::current_program.ButtonText());
  ui::SetObjectText(table, kProgramNumberId, fmt::format("{:02}.", number + 1));
}

void PresentOnMainScreen(const unit_link::LiveValues& values, unit_link::LiveChange change) {
  using unit_link::LiveChange;
  ui::ScreenTable& table = MainScreenTable();
  switch (change) {
    case LiveChange::Production:
      ShowProduction(table, values);
      ShowLaneBWhenItPacks(values);
      break;
    case LiveChange::LanePackA:
      ShowLastPack(table, kLaneObjects[0], values.last_pack[0].value);
      break;
    case LiveChange::LanePackB:
      ShowLastPack(table, kLaneObjects[1], values.last_pack[1].value);
      break;
    case LiveChange::ProgramSent:
      ShowProgramSent(table, values);
      break;
    case LiveChange::ValuesStale:
      ShowNotLive(table);
      break;
    case LiveChange::ValuesLive:
      ShowLiveAgain(table);
      break;
    case LiveChange::SystemValues:
    case LiveChange::BucketValues:
    case LiveChange::ReplyGood:
    case LiveChange::LinkLost:
    case LiveChange::StatusLine:
      break;
  }
}

}  // namespace

void RegisterMainScreenPresenter() { unit_link::AddLivePresenter(PresentOnMainScreen); }

}  // namespace screens
