/*
 * Accumulates weighing statistics one pack at a time: AddWeighed keeps a running mean and sum of
 * squared deviations, the extremes, the counts below T1 and T2, the give-away and a per-gram
 * histogram, while AddWithoutWeight only counts packs and tracks the time span. Merge combines two
 * accumulations exactly, so batch and total figures can be built from run figures. Judge turns a
 * set of figures into verdicts. The histogram is stored as fixed-size little-endian entries and
 * decoded back, and WeightInGrams converts a raw weight.
 */
#include "record/run_statistics.h"

#include <algorithm>
#include <cmath>

#include "formats/byte_order.h"

namespace record {

namespace {

// One entry: the weight as 4 bytes, then the count as two 4-byte halves, low half first.
constexpr std::size_t kHistogramEntrySize = 12;

}  // namespace

void RunStatistics::AddWeighed(int64_t weight_g, const PackLimits& limits, int64_t time_ms) {
  // Counting the pack here first keeps packs at or above weighed and includes the pack's time in
  // the span.
  AddWithoutWeight(1, time_ms);
  ++weighed;
  const double x = static_cast<double>(weight_g);
  // For example, weights 500 then 504: after the first, the mean is 500 and m2 is 0; the second
  // gives delta 4, mean 502 and m2 += 4 x 2 = 8, so s.d. = sqrt(8 / 1), about 2.83.
  const double delta = x - mean_g;
  mean_g += delta / static_cast<double>(weighed);
  m2 += delta * (x - mean_g);
  min_g = weighed == 1 ? weight_g : std::min(min_g, weight_g);
  max_g = weighed == 1 ? weight_g : std::max(max_g, weight_g);
  // Comparing in tenths is exact and strict: 485 g against a T1 of 4850 tenths is not below it.
  if (weight_g * 10 < limits.t1_tenths) ++below_t1;
  if (weight_g * 10 < limits.t2_tenths) ++below_t2;
  excess_g += weight_g - limits.nominal_g;
  nominal_sum_g += limits.nominal_g;
  ++histogram[weight_g];
}

void RunStatistics::AddWithoutWeight(int64_t count, int64_t time_ms) {
  if (count <= 0) return;
  if (packs == 0 || time_ms < first_ms) first_ms = time_ms;
  last_ms = std::max(last_ms, time_ms);
  packs += count;
}

void RunStatistics::Merge(const RunStatistics& other) {
  if (other.packs == 0) return;
  // An empty side takes all of the other's figures, including first_ms.
  if (packs == 0) {
    *this = other;
    return;
  }
  if (other.weighed > 0) {
    if (weighed == 0) {
      mean_g = other.mean_g;
      m2 = other.m2;
      min_g = other.min_g;
      max_g = other.max_g;
    } else {
      const double n_a = static_cast<double>(weighed);
      const double n_b = static_cast<double>(other.weighed);
      const double delta = other.mean_g - mean_g;
      const double n = n_a + n_b;
      // This is the pairwise combination of moments. For example, 2 packs (mean 502, m2 8) merged
      // with 1 pack of 506 give delta 4, a mean of 503.33 and m2 = 8 + 16 x 2 / 3 = 18.67, the
      // same as adding 500, 504 and 506 one at a time.
      mean_g += delta * n_b / n;
      m2 += other.m2 + delta * delta * n_a * n_b / n;
      min_g = std::min(min_g, other.min_g);
      max_g = std::max(max_g, other.max_g);
    }
  }
  weighed += other.weighed;
  below_t1 += other.below_t1;
  below_t2 += other.below_t2;
  excess_g += other.excess_g;
  nominal_sum_g += other.nominal_sum_g;
  // Both sides have packs here, so both time bounds are set.
  first_ms = std::min(first_ms, other.first_ms);
  last_ms = std::max(last_ms, other.last_ms);
  packs += other.packs;
  for (const auto& [weight, count] : other.histogram) histogram[weight] += count;
}

double RunStatistics::StandardDeviationG() const {
  // The max with 0 keeps a slightly negative m2 from rounding out of the square root.
  if (weighed < 2) return 0.0;
  return std::sqrt(std::max(0.0, m2 / static_cast<double>(weighed - 1)));
}

double RunStatistics::GiveAwayPercent() const {
  // For example, an excess of 12 g over a nominal sum of 5000 g gives 0.24 %. With no nominal sum
  // the result is 0.
  return nominal_sum_g > 0 ? static_cast<double>(excess_g) / static_cast<double>(nominal_sum_g) * 100.0 : 0.0;
}

double RunStatistics::ShareBelowT1Percent() const {
  return weighed > 0 ? static_cast<double>(below_t1) * 100.0 / static_cast<double>(weighed) : 0.0;
}

Verdicts Judge(const RunStatistics& statistics, bool accumulation) {
  Verdicts verdicts;
  verdicts.weighed = statistics.weighed;
  verdicts.packs = statistics.packs;
  // Accumulation runs and empty groups get neither applicable nor incomplete.
  if (accumulation || statistics.packs == 0) return verdicts;
  // The weighed share is compared with kWeighedShareNumerator / kWeighedShareDenominator by
  // cross-multiplying, so no division is needed.
  if (statistics.weighed * kWeighedShareDenominator < statistics.packs * kWeighedShareNumerator) {
    verdicts.incomplete = true;
    return verdicts;
  }
  verdicts.applicable = true;
  // mean >= nominal is sum(weight - nominal) >= 0: a sum of whole grams,
  // so the check is exact.
  verdicts.mean_ok = statistics.excess_g >= 0;
  // At most 2.5 %: below_t1 / weighed <= 25 / 1000, in whole numbers.
  verdicts.t1_ok = statistics.below_t1 * 1000 <= statistics.weighed * 25;
  verdicts.t2_ok = statistics.below_t2 == 0;
  return verdicts;
}

std::vector<uint8_t> EncodeHistogram(const std::map<int64_t, int64_t>& histogram) {
  std::vector<uint8_t> bytes(histogram.size() * kHistogramEntrySize);
  uint8_t* p = bytes.data();
  for (const auto& [weight, count] : histogram) {
    bytes::write_u32_le(p, static_cast<uint32_t>(static_cast<int32_t>(weight)));
    bytes::write_u32_le(p + 4, static_cast<uint32_t>(static_cast<uint64_t>(count)));
    bytes::write_u32_le(p + 8, static_cast<uint32_t>(static_cast<uint64_t>(count) >> 32));
    p += kHistogramEntrySize;
  }
  return bytes;
}

std::optional<std::map<int64_t, int64_t>> DecodeHistogram(std::span<const uint8_t> bytes) {
  if (bytes.size() % kHistogramEntrySize != 0) return std::nullopt;
  std::map<int64_t, int64_t> histogram;
  for (std::size_t offset = 0; offset < bytes.size(); offset += kHistogramEntrySize) {
    const uint8_t* p = bytes.data() + offset;
    const auto weight = static_cast<int32_t>(bytes::read_u32_le(p));
    const uint64_t count = bytes::read_u32_le(p + 4) | (static_cast<uint64_t>(bytes::read_u32_le(p + 8)) << 32);
    // Counts above INT64_MAX reject the whole histogram. A weight that appears twice has its
    // counts added.
    if (count > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    histogram[weight] += static_cast<int64_t>(count);
  }
  return histogram;
}

int64_t WeightInGrams(uint16_t weight, bool accumulation) {
  if (!accumulation) return weight;
  // Scaled by 1000 / 32 and rounded to nearest, with 16 being half of 32: a raw 5 gives (5000 +
  // 16) / 32 = 156.
  return (static_cast<int64_t>(weight) * 1000 + 16) / 32;
}

}  // namespace record
