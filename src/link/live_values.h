// The live values of the weighing unit as the status poll learns them, as
// numbers (formats/weights.h writes them as the screens show them), with the
// packs-per-hour rate of each lane and the over-weight histogram. The poll
// fills one LiveValues page by page; the screens that show them register
// presenters, and the poll tells those what changed. The link writes no
// screen object itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/machine_config.h"

namespace unit_link {

// The time stamps of the last ten packs of a lane, newest first, for the
// packs-per-hour rate.
class RateRing {
 public:
  void Clear();
  void Add(int64_t stamp_ms);
  int count() const { return count_; }
  // "#####", or the rate "%5u" once three stamps are in; empty before.
  std::string RateText() const;

 private:
  std::array<int64_t, 10> stamps_{};
  int newest_ = 0;
  int oldest_ = 0;
  int count_ = 0;
};

// The over-weight histogram: classes by the table of (step, number of
// classes) pairs; above the last bound comes one more class.
constexpr int kOverweightClasses = 50;
int OverweightClass(int overweight_grams);
// The upper bound (grams) of class i, for the classes of the table.
struct OverweightClassTable {
  int step = 0;
  int classes = 0;
};
extern const std::array<OverweightClassTable, 9> kOverweightClassTable;

// The packs counted in each class since the operator last cleared them.
struct OverweightStatistics {
  std::array<uint32_t, kOverweightClasses> counts{};
  uint32_t total = 0;
};

// A value from the unit, and whether it has come yet: before the first reply
// that carries it, a screen shows its own start text, never a zero that
// nobody measured.
template <typename T>
struct Known {
  T value{};
  bool known = false;
  void Set(const T& new_value) {
    value = new_value;
    known = true;
  }
};

// The last pack of a lane, as the unit reports it when the lane's counter
// moves on.
struct LanePack {
  uint16_t weight = 0;      // the pack's weight (0: the unit has none)
  int16_t overweight = 0;   // the lane's average over-weight in grams
  std::string rate;         // packs per hour, "" until three packs are in
};

struct LiveValues {
  // Page 0, the production.
  Known<uint32_t> total;
  Known<int16_t> to_pack_a;
  Known<int16_t> to_pack_b;
  Known<uint16_t> set_weight;  // the set weight the unit runs with
  Known<uint16_t> count_a;
  Known<uint16_t> count_b;
  std::array<Known<LanePack>, 2> last_pack;  // lanes A and B
  OverweightStatistics overweight_statistics;

  // Page 1, the unit's system values.
  Known<uint16_t> software_version;  // version x 1000
  Known<int16_t> variant;
  Known<std::string> software_date;
  Known<uint16_t> machine_number;
  Known<uint16_t> calibration_check;
  Known<int16_t> calibration_counter;
  // Page 1, the buckets.
  Known<std::array<int16_t, 16>> bucket_values;
  Known<std::array<uint8_t, 16>> bucket_states;
  Known<uint16_t> outputs;         // the unit's outputs (flap, discharges, continues)
  Known<uint16_t> active_buckets;  // bit n - 1 for bucket n switched on

  // The status page the last status line was built from.
  int status_page = 0;
  // The program the console last sent to the unit (0 for PRG_01).
  Known<int> program_sent;
  // The target weight (the record's word: grams, or kg x 32) of the
  // program the unit should run: the one last sent, or the one restored at
  // start-up. A set weight of the unit's own that differs from it is a
  // program the unit was switched to behind the console.
  Known<uint16_t> program_target;
  // That program weighs in whole kilograms x 32 (accumulation) rather than
  // in grams: the unit of its packs' weights.
  Known<bool> program_accumulation;

  // The link has been down so long that the unit does not answer (the limit
  // after which a command is refused): the values above are the last it
  // sent, not what it does now. False again at the next good reply.
  bool stale = false;
};

// What a reply (or its loss) changed, in the order the poll tells it.
enum class LiveChange {
  Production,    // page 0: total, to pack, set weight and counters
  LanePackA,     // a new pack on lane A: last_pack[0]
  LanePackB,     // a new pack on lane B: last_pack[1]
  SystemValues,  // page 1: version, date, machine number, calibration
  BucketValues,  // page 1: the buckets' values, states and outputs
  ReplyGood,     // a reply with a good checksum came: the link is up
  LinkLost,      // a reply was lost or spoiled: the link is down
  StatusLine,    // the status block of the page shown (status_page) is in
  ProgramSent,   // the program went to the unit (program_sent)
  ValuesStale,   // the unit has not answered for the limit: stale is set
  ValuesLive,    // the first good reply after that: stale is clear again
};

using LivePresenter = std::function<void(const LiveValues& values, LiveChange change)>;
// Screens register at start-up; presenters are told in the order added.
void AddLivePresenter(LivePresenter presenter);
// Tells every presenter (the poll does).
void PresentLiveValues(const LiveValues& values, LiveChange change);

}  // namespace unit_link
