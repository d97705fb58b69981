#include "app/console_turn.h"

#include "formats/console_files.h"
#include "link/status_poll.h"
#include "link/weighing_log.h"
#include "service/machine_config.h"

namespace app {
namespace {

bool in_turn = false;

}  // namespace

void ConsoleTurn() {
  if (in_turn) return;
  in_turn = true;
  if (formats::save_changed != 0) {
    formats::WriteSaveFile();
  } else if (unit_link::WeighingLogFlushDue() && formats::machine_config.McBakLog != 0) {
    unit_link::FlushWeighingLog();
  }
  unit_link::PollHook();
  in_turn = false;
}

}  // namespace app
