// The statistics of a run (one program from its start to the next start),
// kept up to date pack by pack so that no report has to read the packs
// again: counts, mean and spread (Welford's running sums), extremes, the
// packs below T1 and T2, the give-away, and a histogram in 1 g classes.
// Statistics of several runs or lanes merge into one (Chan's pairwise
// formulas for mean and spread).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "record/tolerable_negative_error.h"

namespace record {

struct RunStatistics {
  int64_t packs = 0;    // every pack counted, weighed or not
  int64_t weighed = 0;  // packs with a weight
  double mean_g = 0.0;  // of the weighed packs
  double m2 = 0.0;      // sum of squared deviations from the mean
  int64_t min_g = 0;
  int64_t max_g = 0;
  int64_t below_t1 = 0;
  int64_t below_t2 = 0;
  // Give-away: the sum of (weight - nominal) over the weighed packs, and the
  // sum of their nominals, in whole grams: exact, no rounding anywhere.
  int64_t excess_g = 0;
  int64_t nominal_sum_g = 0;
  int64_t first_ms = 0;
  int64_t last_ms = 0;
  std::map<int64_t, int64_t> histogram;  // weight in g -> packs

  void AddWeighed(int64_t weight_g, const PackLimits& limits, int64_t time_ms);
  void AddWithoutWeight(int64_t count, int64_t time_ms);
  void Merge(const RunStatistics& other);

  // Packs counted by the unit's counters whose weight no status reply
  // carried.
  int64_t WithoutWeight() const { return packs - weighed; }
  // Sample standard deviation (n - 1); 0 for fewer than two packs.
  double StandardDeviationG() const;
  // Give-away as a share of the nominal quantity packed, in percent.
  double GiveAwayPercent() const;
  double ShareBelowT1Percent() const;

  bool operator==(const RunStatistics&) const = default;
};

// The three checks of the average-quantity system, for one batch: packs of
// one program at one nominal quantity. Accumulation programs (no
// prepackages) and batches without a pack get none. A batch of which fewer
// than 9 in 10 of the counted packs were weighed is incomplete: the checks
// would speak of packs nobody weighed, so they are not made.
struct Verdicts {
  bool applicable = false;  // the three checks were made
  bool incomplete = false;  // prepackages, but too few of them weighed
  int64_t weighed = 0;      // of the batch, for "2 of 368 weighed"
  int64_t packs = 0;
  bool mean_ok = false;   // sum(weight) >= packs x nominal, exactly
  bool t1_ok = false;     // at most 2.5 % below T1 (2.5 % itself allowed)
  bool t2_ok = false;     // none below T2
  bool AllOk() const { return applicable && mean_ok && t1_ok && t2_ok; }
};
Verdicts Judge(const RunStatistics& statistics, bool accumulation);

// Weighed packs needed for verdicts: at least kWeighedShareNumerator in
// kWeighedShareDenominator of the counted packs.
constexpr int64_t kWeighedShareNumerator = 9;
constexpr int64_t kWeighedShareDenominator = 10;

// The histogram as stored: pairs of little-endian int32 weight and int64
// count, in weight order. nullopt for bytes that are no such list.
std::vector<uint8_t> EncodeHistogram(const std::map<int64_t, int64_t>& histogram);
std::optional<std::map<int64_t, int64_t>> DecodeHistogram(std::span<const uint8_t> bytes);

// A pack weight in the program's unit as whole grams: accumulation programs
// count in 1/32 kg (rounded to the nearest gram).
int64_t WeightInGrams(uint16_t weight, bool accumulation);

}  // namespace record
