// What each load of the machine configuration does to the calibration and
// test screens: the bucket rows up to Banen (shown again when a later load
// has more lanes), the test value choice with TestInfo, the weight unit.
#include "screens/bucket_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/calibration_screen.h"
#include "screens/test_screen.h"
#include "formats/machine_config.h"
#include "ui/screen_object.h"

namespace {

using formats::machine_config;

class BucketScreensConfig : public testing::Test {
 protected:
  void SetUp() override { formats::machine_config = formats::MachineConfig{}; }
  void TearDown() override {
    formats::machine_config = formats::MachineConfig{};
    screens::ApplyConfigToBucketScreens();
  }
};

// The bucket numbers of the buttons the cursor can reach (drawn, id 142).
std::vector<int> ReachableBuckets(ui::ScreenTable& table) {
  std::vector<int> buckets;
  for (ui::ScreenObject& object : table)
    if (object.type == ui::OBJ_BUTTON && object.id == screens::kBucketButtonId)
      buckets.push_back(screens::BucketNumberOf(object));
  return buckets;
}

std::vector<int> UpTo(int last) {
  std::vector<int> numbers;
  for (int n = 1; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

TEST_F(BucketScreensConfig, EachLoadShowsTheBucketsOfBanenOnBothScreens) {
  // A machine given more lanes shows their buckets again, without a restart.
  const struct {
    int banen;
    int shown;
  } loads[] = {{12, 12}, {9, 9}, {16, 16}, {10, 10}, {0, 9}, {17, 9}, {11, 11}};
  for (const auto& load : loads) {
    SCOPED_TRACE("Banen " + std::to_string(load.banen));
    formats::machine_config.Banen = static_cast<int16_t>(load.banen);
    screens::ApplyConfigToBucketScreens();
    for (ui::ScreenTable* table : {&screens::CalibrationTable(), &screens::TestTable()}) {
      EXPECT_EQ(ReachableBuckets(*table), UpTo(load.shown));
      // The value label of bucket 12 and of bucket 16 with their rows.
      EXPECT_EQ(ui::FindObject(*table, 170).type, load.shown >= 12 ? ui::OBJ_LABEL : ui::OBJ_HIDDEN);
      EXPECT_EQ(ui::FindObject(*table, 511).type, load.shown >= 16 ? ui::OBJ_LABEL : ui::OBJ_HIDDEN);
      EXPECT_EQ(ui::FindObject(*table, 422).type, load.shown >= 12 ? ui::OBJ_BOX : ui::OBJ_HIDDEN);
    }
    EXPECT_EQ(ui::FindObject(screens::TestTable(), 428).type, load.shown >= 12 ? ui::OBJ_LABEL : ui::OBJ_HIDDEN);
  }
}

TEST_F(BucketScreensConfig, TestInfoShowsTheTestValueAndPoundsLabelTheWeights) {
  for (int16_t test_info : {0, 1, 0}) {
    formats::machine_config.TestInfo = test_info;
    formats::machine_config.Lbs = test_info;
    screens::ApplyConfigToBucketScreens();
    const int16_t type = test_info != 0 ? ui::OBJ_LABEL : ui::OBJ_HIDDEN;
    EXPECT_EQ(ui::FindObject(screens::TestTable(), 125).type, type);
    EXPECT_EQ(ui::FindObject(screens::TestTable(), 126).type, type);
    for (int16_t unit_label : {451, 459, 426, 515})
      EXPECT_EQ(ui::TextOf(ui::FindObject(screens::TestTable(), unit_label)), test_info != 0 ? "lb" : "kg");
  }
}

}  // namespace
