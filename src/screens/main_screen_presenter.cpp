// The unit's live values on the main screen: the production counters and
// set weight of every live page, and each lane's last pack as it comes.
#include <cstdio>
#include <string>

#include "link/live_values.h"
#include "screens/main_screen.h"
#include "formats/weighing_program.h"
#include "service/machine_config.h"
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

bool Pounds() { return formats::machine_config.Lbs != 0; }

std::string Format(const char* format, long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void ShowProduction(ui::ScreenTable& table, const unit_link::LiveValues& values) {
  ui::SetObjectText(table, kTotalId, unit_link::FormatThousands(values.total.value));
  ui::SetObjectText(table, kToPackAId, Format("%5ld", values.to_pack_a.value));
  ui::SetObjectText(table, kToPackBId, Format("%5ld", values.to_pack_b.value));
  ui::SetObjectText(table, kSetWeightId,
                    unit_link::FormatSetWeight(values.set_weight.value, Pounds(), ui::WeightsInGrams()));
  ui::SetObjectText(table, kCountAId, Format("%5lu", values.count_a.value));
  ui::SetObjectText(table, kCountBId, Format("%5lu", values.count_b.value));
}

// The weight of the lane's last pack and the lane's letter, its average
// over-weight, and its rate once three packs are in.
void ShowLastPack(ui::ScreenTable& table, const LaneObjects& lane, const unit_link::LanePack& pack) {
  const auto& config = formats::machine_config;
  ui::BuildWeightFormat(Pounds());
  ui::SetObjectText(table, kDeliveredWeightId,
                    unit_link::FormatDeliveredWeight(pack.weight, Pounds(), ui::WeightsInGrams(), config.Afronden != 0,
                                                     config.IJkeenheid));
  ui::SetObjectText(table, kDeliveredLaneId, lane.label);
  ui::SetObjectText(table, lane.overweight_id, unit_link::FormatOverweight(pack.overweight, Pounds()));
  if (!pack.rate.empty()) ui::SetObjectText(table, lane.rate_id, pack.rate);
}

void ShowProgramSent(ui::ScreenTable& table, int number) {
  ui::SetObjectText(table, kProgramNameId, formats::current_program.ButtonText());
  ui::SetObjectText(table, kProgramNumberId, Format("%02ld.", number + 1));
}

void PresentOnMainScreen(const unit_link::LiveValues& values, unit_link::LiveChange change) {
  using unit_link::LiveChange;
  ui::ScreenTable& table = MainScreenTable();
  switch (change) {
    case LiveChange::Production:
      ShowProduction(table, values);
      break;
    case LiveChange::LanePackA:
      ShowLastPack(table, kLaneObjects[0], values.last_pack[0].value);
      break;
    case LiveChange::LanePackB:
      ShowLastPack(table, kLaneObjects[1], values.last_pack[1].value);
      break;
    case LiveChange::ProgramSent:
      ShowProgramSent(table, values.program_sent.value);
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
