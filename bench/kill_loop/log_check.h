// The weighing log after a kill. Its records carry the time they were
// written, so no two runs leave the same bytes: the log is checked by its
// structure instead. A run starts from a ring that has gone round (every
// slot an older weighing, the oldest at the saved slot); after a kill the
// new weighings follow each other from that slot, every other slot still
// holds its old record byte for byte, the slot being written holds its old
// record (or is marked a filler, for a record that crosses a page) and the
// save file's slot is at most one record behind.
#pragma once

#include <cstdint>
#include <vector>

#include "kill_loop/file_states.h"

namespace kill_loop {

constexpr int kLogRingSlots = 999;

// The log of 1000 records with an older weighing in every slot of the ring.
Bytes OldRing(int next_slot);

struct RingCheck {
  std::vector<Outcome> outcomes;  // for LOGGING.vxw and save.vxw
  int records_written = 0;
  bool save_behind = false;  // killed between a record and the save file
};
RingCheck CheckRing(int old_next_slot, const Bytes& old_save, const Snapshot& now, int64_t started_s);

// A log made new by a start without one: not there yet, or whole (1000
// fillers of one time).
Outcome CheckMadeLog(const Snapshot& now);

}  // namespace kill_loop
