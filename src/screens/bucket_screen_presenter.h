// The live values of single weigh buckets on the screens that work on them
// (calibration and test): each bucket's value, the state of the selected
// bucket, which buckets are switched on, and on the test screen the unit's
// flap, discharge and continue outputs. The screens register their tables
// here; the presenter fills whichever of them is current when the poll
// brings the bucket values of page 1, and dashes in place of the values
// while the unit does not answer.
#pragma once

#include <array>
#include <cstdint>

#include "link/bucket_screen_values.h"
#include "ui/screen_object.h"

namespace screens {

// The value labels of buckets 1..16 (the same ids on both screens).
constexpr std::array<int16_t, 16> kBucketValueIds = {159, 160, 161, 162, 163, 164, 165, 166,
                                                     167, 168, 169, 170, 508, 509, 510, 511};

// Makes the presenter fill the table while it is current. A table registered
// again keeps one registration with the view given last; registered while
// the unit does not answer, its values show as not live.
void RegisterBucketScreen(ui::ScreenTable& table, unit_link::BucketValueView view);

// The bucket under the cursor of the bucket screens, 1..16; its state is
// shown. Commands address bucket n as n - 1.
int SelectedBucket();
void SelectBucket(int bucket);
// Whether the test value the unit reports is a weight, so that pound mode
// converts it; not for times, states and other counts.
void SetTestValueIsWeight(bool weight);

// Registers the presenter with the link (start-up).
void RegisterBucketScreenPresenter();

}  // namespace screens
