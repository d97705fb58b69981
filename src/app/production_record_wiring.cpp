#include "app/production_record_wiring.h"

#include <cstdio>
#include <memory>

#include "platform/error_stop.h"
#include "platform/files.h"
#include "screens/production_screen.h"
#include "ui/notices.h"

namespace app {

namespace {

std::unique_ptr<record::ProductionRecord> production_record;

// "Productieregistratie gestoord; de machine werkt door" in the console's
// language.
constexpr int kRecordDisturbedMessage = 480;

void StopProductionRecord() {
  if (!production_record) return;
  machine_events::SetKeptWait(nullptr);
  machine_events::Unsubscribe(*production_record);
  production_record->Stop();
}

// The operator learns of it once, in a box over the main screen; the
// reason goes to the error output for the service engineer.
void TellOperator(const std::string& reason) {
  std::fprintf(stderr, "production record: %s\n", reason.c_str());
  ui::PostMessageNotice(kRecordDisturbedMessage);
}

}  // namespace

void StartProductionRecord() {
  if (production_record) return;
  record::RecordSettings settings;
  settings.path = platform::DriveRoot() + "/vxwork/production.db";
  settings.retention_months = record::PackRetentionMonthsFromEnvironment();
  settings.tell_operator = TellOperator;
  production_record = std::make_unique<record::ProductionRecord>(std::move(settings));
  production_record->Start();
  machine_events::Subscribe(*production_record);
  machine_events::SetKeptWait([](int64_t timeout_ms) { return production_record->WaitUntilWritten(timeout_ms); });
  screens::SetProductionSnapshotSource([] { return production_record->Snapshot(); });
  platform::RegisterExitFunction(StopProductionRecord);
}

record::ProductionRecord* ProductionRecordOfThisRun() { return production_record.get(); }

}  // namespace app
