// The ring of the weighing log: where a slot lies, which slot follows, and
// where the ring goes on after a console that stopped between writing a
// record and writing its slot into the save file.
#include "link/weighing_log_ring.h"

#include <gtest/gtest.h>

namespace {

using weighing_log::RecordStamp;

TEST(WeighingLogRing, SlotsLieAt69BytesAndGoRoundFrom998To0) {
  EXPECT_EQ(weighing_log::SlotOffset(0), 0);
  EXPECT_EQ(weighing_log::SlotOffset(1), 69);
  EXPECT_EQ(weighing_log::SlotOffset(998), 68862);
  EXPECT_EQ(weighing_log::SlotAfter(0), 1);
  EXPECT_EQ(weighing_log::SlotAfter(997), 998);
  EXPECT_EQ(weighing_log::SlotAfter(998), 0);
  EXPECT_EQ(weighing_log::SlotBefore(0), 998);
  EXPECT_EQ(weighing_log::SlotBefore(998), 997);
  // Slot 999 keeps the filler; a damaged save file's slot starts at 0.
  for (int16_t outside : {int16_t{999}, int16_t{1000}, int16_t{-1}, int16_t{32767}})
    EXPECT_EQ(weighing_log::RingSlot(outside), 0) << outside;
}

struct StopCase {
  const char* name;
  int16_t saved;
  RecordStamp at_slot;
  RecordStamp before;
  int16_t next;
};

constexpr RecordStamp Filler(int32_t time) { return RecordStamp{0, time}; }
constexpr RecordStamp Weighing(int32_t time) { return RecordStamp{1, time}; }

const StopCase kStops[] = {
    {"a fresh ring", 0, Filler(100), Filler(100), 0},
    {"records behind, a filler ahead", 7, Filler(100), Weighing(500), 7},
    {"a full ring: the oldest record ahead", 7, Weighing(400), Weighing(500), 7},
    {"a record written after the save file", 7, Weighing(501), Weighing(500), 8},
    {"one written in the same second", 7, Weighing(500), Weighing(500), 8},
    {"the first record of a fresh ring, unsaved", 0, Weighing(200), Filler(100), 1},
    {"the unsaved record in the last slot", 998, Weighing(600), Weighing(599), 0},
    {"a damaged save file's slot", 4000, Filler(100), Filler(100), 0},
};

TEST(WeighingLogRing, TheRingGoesOnAfterARecordWhoseSlotWasNotSaved) {
  for (const StopCase& c : kStops)
    EXPECT_EQ(weighing_log::NextSlotAfterStop(c.saved, c.at_slot, c.before), c.next) << c.name;
}

}  // namespace
