// The running weigher: packs, counts, weights and what stops it.
#include "production.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "link/protocol_constants.h"
#include "unit_test_helpers.h"

namespace sim {
namespace {

namespace status = protocol::status;
using sim_test::UnitDriver;

// Seed 7 fixes the random draws, and a pack interval of 100 to 200 ms keeps the runs short.
UnitConfig running_config() {
  UnitConfig config;
  config.seed = 7;
  config.pack_interval = PackInterval{100, 200};
  return config;
}

TEST(SimProduction, PacksAlternateOnBothLanesJustAboveTheTarget) {
  UnitDriver driver(running_config());
  driver.send_program(1000);
  uint16_t last_a = 0;
  uint16_t last_b = 0;
  for (int step = 0; step < 100; ++step) {
    // 100 steps of 50 ms cover 5 s of running, with page 0 read after each step.
    driver.run_for(50);
    const DataBlock page = driver.page(0);
    const uint16_t a = read_u16_be(page, status::kCountA);
    const uint16_t b = read_u16_be(page, status::kCountB);
    // The counts are promoted to int before subtracting, so lane B running ahead of A gives a
    // negative difference that the second check catches.
    ASSERT_LE(a - b, 1) << "lanes alternate, A first";
    ASSERT_GE(a - b, 0);
    // The last pack weight is checked only in a step where lane A's count moved; it must lie 1 to
    // 8 above the 1000 target.
    if (a != last_a) {
      EXPECT_GE(read_u16_be(page, status::kLastPackA), 1001);
      EXPECT_LE(read_u16_be(page, status::kLastPackA), 1008);
    }
    // The 32-bit total equals the two lane counts added.
    EXPECT_EQ(read_u32_be(page, status::kTotalLong), static_cast<uint32_t>(a + b));
    last_a = a;
    last_b = b;
  }
  // 5000 ms at one pack per 200 ms at most would give 25; the test asks for at least 20.
  EXPECT_GE(last_a + last_b, 20) << "5 s at one pack every 100..200 ms";
  // The overweight word is signed, so it is read through signed_word, and must lie in the same 1
  // to 8 range as a pack.
  const int16_t overweight = driver.signed_word(0, status::kOverweightA);
  EXPECT_GE(overweight, 1);
  EXPECT_LE(overweight, 8);
  EXPECT_EQ(driver.word(0, status::kFlagsWord) & 0x0040, 0x0040) << "machine switched on";
}

TEST(SimProduction, PageTwoDescribesTheLastPack) {
  UnitDriver driver(running_config());
  driver.send_program(1000);
  driver.run_for(1000);
  const DataBlock page0 = driver.page(0);
  const DataBlock log = driver.page(2);
  // The record at kLogRecord holds the 32-bit total at offset 0, the lane at 4 (0 for A), the pack
  // weight at 6, the target at 8 and a bucket mask at 12, each checked against page 0 or the
  // program.
  const std::size_t record = status::kLogRecord;
  EXPECT_EQ(read_u32_be(log, record + 0), read_u32_be(page0, status::kTotalLong));
  const int lane = log[record + 4];
  EXPECT_EQ(read_u16_be(log, record + 6),
            read_u16_be(page0, lane == 0 ? status::kLastPackA : status::kLastPackB));
  EXPECT_EQ(read_u16_be(log, record + 8), 1000);
  // Four bits set in the mask means four buckets went into the pack.
  EXPECT_EQ(__builtin_popcount(read_u16_be(log, record + 12)), 4) << "four buckets per pack in this program";
}

TEST(SimProduction, ALaneStopsWhenItsCountToPackIsReached) {
  UnitDriver driver(running_config());
  driver.send_program(500);
  // Command 17 sets lane A's count to pack, here 3, as the later checks on kToPackA and kCountA
  // show.
  driver.command(17, 1, 0, 3);
  driver.run_for(5000);
  EXPECT_EQ(driver.word(0, status::kToPackA), 0);
  EXPECT_EQ(driver.word(0, status::kCountA), 3);
  EXPECT_GT(driver.word(0, status::kCountB), 3) << "lane B goes on";
  // Under mask 0x0088 only the 0x0008 bit is set once lane A has stopped.
  EXPECT_EQ(driver.word(0, status::kFlagsWord) & 0x0088, 0x0008);

  driver.command(17, 1, 0, 2);  // a new count clears the flag and lane A runs again
  EXPECT_EQ(driver.word(0, status::kFlagsWord) & 0x0008, 0);
  driver.run_for(3000);
  // The new count of 2 adds to the 3 already packed, giving 5.
  EXPECT_EQ(driver.word(0, status::kCountA), 5);
}

TEST(SimProduction, AccumulationProgramsCountIn32ndsOfAKilogram) {
  UnitDriver driver(running_config());
  // The second argument selects an accumulation program, in which 3200 thirty-seconds of a
  // kilogram is 100 kg.
  driver.send_program(3200, 0x0002);  // 100 kg
  driver.run_for(3000);
  const uint16_t weight = driver.word(0, status::kLastPackA);
  EXPECT_GE(weight, 3200);
  // The pack may run one unit, 1/32 kg, over the 3200 target.
  EXPECT_LE(weight, 3201);
  const int16_t overweight = driver.signed_word(0, status::kOverweightA);
  EXPECT_GE(overweight, 0);
  // Overweight stays under one kilogram, 0 to 31 in 32nds.
  EXPECT_LE(overweight, 31);
}

TEST(SimProduction, NothingIsPackedInHandOperationWhileEmptyingOrWithProductionOff) {
  struct Case {
    const char* name;
    void (*prepare)(UnitDriver&);
  };
  // Each case's prepare step runs after the program is sent and before 3 s of running; none of
  // them may let either lane pack.
  const Case cases[] = {
      {"hand operation", [](UnitDriver& d) { d.command(13, 9, 11); }},
      {"emptying", [](UnitDriver& d) { d.command(7, 2); }},
      {"reset", [](UnitDriver& d) { d.command(7, 5); }},
      {"program asked for again", [](UnitDriver& d) { d.command(14, 9, 1); }},
      {"production off", [](UnitDriver& d) { d.unit.state().production_enabled = false; }},
      {"switched off", [](UnitDriver& d) { d.unit.state().flags_word &= ~0x0040; }},
  };
  for (const auto& c : cases) {
    UnitDriver driver(running_config());
    driver.send_program(1000);
    c.prepare(driver);
    driver.run_for(3000);
    EXPECT_EQ(driver.word(0, status::kCountA), 0) << c.name;
    EXPECT_EQ(driver.word(0, status::kCountB), 0) << c.name;
  }
}

TEST(SimProduction, HandOperationShowsTheBucketsInactiveWithWhatTheyHold) {
  UnitDriver driver(running_config());
  driver.send_program(1000);
  driver.run_for(3000);
  driver.command(13, 9, 11);
  driver.run_for(100);
  // After command 13 with 9 and 11, each of the ten bucket states on page 0 reads 11, the value
  // the command was given.
  for (int bucket = 0; bucket < 10; ++bucket) EXPECT_EQ(driver.byte(0, status::kBucketStates + bucket), 11);
  // The product stays in the buckets until one is tared or discharged by
  // hand.
  int filled = -1;
  // Finds the first bucket whose signed value on page 1 is positive; the values are two-byte words
  // from kBucketValues.
  for (int bucket = 0; bucket < 10 && filled < 0; ++bucket)
    if (driver.signed_word(1, status::kBucketValues + 2 * bucket) > 0) filled = bucket;
  ASSERT_GE(filled, 0) << "no bucket holds product after three seconds of production";
  const int16_t held = driver.signed_word(1, status::kBucketValues + 2 * filled);
  driver.run_for(500);
  EXPECT_EQ(driver.signed_word(1, status::kBucketValues + 2 * filled), held);
  // Command 13 with 4 and the bucket number tares that one bucket, so after 1.5 s its value is 0.
  driver.command(13, 4, static_cast<uint8_t>(filled));
  driver.run_for(1500);
  EXPECT_EQ(driver.signed_word(1, status::kBucketValues + 2 * filled), 0);
  EXPECT_EQ(driver.byte(1, status::kBucketStates + filled), 11) << "back from taring";
}

TEST(SimProduction, ResettingALaneCountLeavesTheOtherLane) {
  UnitDriver driver(running_config());
  driver.send_program(1000);
  driver.run_for(2000);
  const uint16_t count_b = driver.word(0, status::kCountB);
  // Hand operation stops packing, so the lane B count read before stays valid while lane A is
  // reset.
  driver.command(13, 9, 11);  // stop, so that the counts stand still
  // Command 7 with 8 resets lane A's count and overweight, as the checks below show.
  driver.command(7, 8);
  EXPECT_EQ(driver.word(0, status::kCountA), 0);
  EXPECT_EQ(driver.word(0, status::kOverweightA), 0);
  EXPECT_EQ(driver.word(0, status::kCountB), count_b);
}

TEST(SimProduction, TheSameSeedMakesTheSamePacks) {
  // Each run builds a new driver from the same config and seed 7, so the two page 0 snapshots must
  // match byte for byte.
  const auto run = [] {
    UnitDriver driver(running_config());
    driver.send_program(1000);
    driver.run_for(4000);
    return driver.page(0);
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace sim

namespace sim {
namespace {

// Pack weights over the lanes' counters: every pack of either lane, as the
// console would see them.
std::vector<int> DrawnPackWeights(const PackWeights& weights, int packs_wanted) {
  // Seed 11 and a fixed 20 ms pack interval; with a 500 target the weights read as grams around
  // it.
  UnitConfig config;
  config.seed = 11;
  config.pack_interval = PackInterval{20, 20};
  config.pack_weights = weights;
  UnitDriver driver(config);
  driver.send_program(500);
  std::vector<int> seen;
  uint16_t last_a = 0;
  uint16_t last_b = 0;
  // The loop may end with one weight more than asked, since both lanes can add one in the same
  // step.
  while (static_cast<int>(seen.size()) < packs_wanted) {
    // Page 0 is read every 10 ms, half the pack interval, and a weight is recorded for each lane
    // whose count changed since the previous read.
    driver.run_for(10);
    const DataBlock page = driver.page(0);
    const uint16_t a = read_u16_be(page, status::kCountA);
    const uint16_t b = read_u16_be(page, status::kCountB);
    if (a != last_a) seen.push_back(read_u16_be(page, status::kLastPackA));
    if (b != last_b) seen.push_back(read_u16_be(page, status::kLastPackB));
    last_a = a;
    last_b = b;
  }
  return seen;
}

TEST(SimProduction, DrawnPackWeightsHaveTheGiveAwaySpreadAndUnderweightAskedFor) {
  // Fields in order: drawn, 3 g give-away, 2 g spread, 5 % drawn under the target, by at most 12
  // g; 2000 packs are sampled.
  const std::vector<int> weights = DrawnPackWeights(PackWeights{true, 3.0, 2.0, 0.05, 12}, 2000);
  double sum = 0.0;
  int under = 0;
  int furthest_under = 0;
  for (const int w : weights) {
    if (w < 500) {
      ++under;
      furthest_under = std::max(furthest_under, 500 - w);
    } else {
      // Packs at or above 500 add their surplus over the target; packs below are counted apart and
      // give the deepest shortfall.
      sum += w - 500;
    }
  }
  const int over = static_cast<int>(weights.size()) - under;
  double squares = 0.0;
  // The mean and the sample standard deviation, divided by over - 1, cover only the packs at or
  // above the target.
  const double mean_over = sum / over;
  for (const int w : weights)
    if (w >= 500) squares += (w - 500 - mean_over) * (w - 500 - mean_over);
  // Under the target: the 5 % drawn under it, and the normal draws of mean
  // 3 g and s.d. 2 g that round below 0 (z < -1.75, 4.0 % of the other 95 %):
  // 8.8 %. The rest is that normal cut at z = -1.75: mean 3 + 2 x 0.090 =
  // 3.18 g, s.d. 2 x 0.914 = 1.83 g (1.85 g with the rounding to grams).
  EXPECT_NEAR(under / static_cast<double>(weights.size()), 0.088, 0.02);
  EXPECT_LE(furthest_under, 12);
  EXPECT_NEAR(mean_over, 3.18, 0.2);
  EXPECT_NEAR(std::sqrt(squares / (over - 1)), 1.85, 0.2);
}

TEST(SimProduction, WithoutDrawnWeightsPacksStayOneToEightOver) {
  // With PackWeights{} nothing is drawn, and every pack lies 1 to 8 g over the 500 target.
  for (const int w : DrawnPackWeights(PackWeights{}, 200)) {
    EXPECT_GE(w, 501);
    EXPECT_LE(w, 508);
  }
}

}  // namespace
}  // namespace sim
