// What every load of the machine configuration sets on the calibration and
// test screens. Each load sets them afresh from the configuration, so a
// machine given more lanes shows their buckets again without a restart.
#include "screens/bucket_rows.h"
#include "screens/calibration_screen.h"
#include "screens/test_screen.h"
#include "formats/machine_config.h"

namespace screens {

void ApplyConfigToBucketScreens() {
  const formats::MachineConfig& config = formats::machine_config;
  ShowTestValueChoice(config.TestInfo != 0);
  const int visible = VisibleBuckets(config.Banen);
  ShowCalibrationBuckets(visible);
  ShowTestBuckets(visible);
  SetTestWeightUnit(config.Lbs != 0 ? "lb" : "kg");
}

}  // namespace screens
