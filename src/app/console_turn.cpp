#include "app/console_turn.h"

#include "app/plant_publishing.h"
#include "formats/console_files.h"
#include "link/status_poll.h"
#include "link/weighing_log.h"
#include "service/machine_config.h"

namespace app {
namespace {

bool in_turn = false;

// The save file when a record in it changed, else the weighing log when a
// record was written to it: one file a turn.
void WriteChangedFiles() {
  if (formats::save_changed != 0) {
    formats::WriteSaveFile();
  } else if (unit_link::WeighingLogFlushDue() && formats::machine_config.McBakLog != 0) {
    unit_link::FlushWeighingLog();
  }
}

void PollTheUnit() { unit_link::PollHook(); }

// What every turn runs, in this order: what the last turn changed goes to
// the disk, the status poll takes its step, and the plant is offered what
// the screen shows after it.
constexpr void (*kTurnSteps[])() = {WriteChangedFiles, PollTheUnit, OfferPlantState};

}  // namespace

void ConsoleTurn() {
  if (in_turn) return;
  in_turn = true;
  for (const auto step : kTurnSteps) step();
  in_turn = false;
}

}  // namespace app
