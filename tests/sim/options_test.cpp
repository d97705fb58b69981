// The command line.
#include "options.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace sim {
namespace {

// Wraps parse_options so the tests can pass a braced list of arguments.
ParsedOptions parse(std::vector<std::string_view> arguments) { return parse_options(arguments); }

TEST(SimCommandLine, TakesEveryOptionWithItsValue) {
  // A value comes either as the next argument or after '=', as with --trace; --baud-pace takes no
  // value.
  const auto parsed = parse({"--link",       "/tmp/l",      "--trace=/tmp/t",        "--control",
                             "/tmp/c",       "--baud-pace", "--protocol-version",    "2",
                             "--drop-rate",  "0.25",        "--corrupt-rate",        "0.5",
                             "--short-rate", "1",           "--noise-rate",          "0",
                             "--seed",       "99",          "--pack-interval",       "100:300",
                             "--production", "off",         "--calibration-wait-ms", "0"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const SimOptions& o = *parsed.options;
  EXPECT_EQ(o.link_path, "/tmp/l");
  EXPECT_EQ(o.trace_path, "/tmp/t");
  EXPECT_EQ(o.control_path, "/tmp/c");
  EXPECT_TRUE(o.baud_pace);
  EXPECT_EQ(o.protocol_version, 2);
  EXPECT_EQ(o.fault_rates.drop, 0.25);
  EXPECT_EQ(o.fault_rates.corrupt, 0.5);
  EXPECT_EQ(o.fault_rates.shorten, 1.0);
  EXPECT_EQ(o.seed, 99u);
  EXPECT_EQ(o.pack_interval.min_ms, 100);
  EXPECT_EQ(o.pack_interval.max_ms, 300);
  // "off" for --production gives false; an unknown value such as "maybe" is refused further down.
  EXPECT_FALSE(o.production);
  EXPECT_EQ(o.calibration_wait_ms, 0);
}

// One rate for every fault kind; a single kind given after it wins.
TEST(SimCommandLine, OneFaultRateSetsEveryKind) {
  // --fault-rate sets all five kinds, and the --short-rate after it overrides only shorten.
  const auto parsed = parse({"--link", "/tmp/l", "--fault-rate", "0.1", "--short-rate", "0"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const FaultRates& rates = parsed.options->fault_rates;
  EXPECT_EQ(rates.drop, 0.1);
  EXPECT_EQ(rates.corrupt, 0.1);
  EXPECT_EQ(rates.shorten, 0.0);
  EXPECT_EQ(rates.noise, 0.1);
  EXPECT_EQ(rates.trickle, 0.1);
  // Without --fault-rate a single kind leaves every other rate at zero.
  const auto trickle_only = parse({"--link", "/tmp/l", "--trickle-rate", "0.5"});
  ASSERT_TRUE(trickle_only.options) << trickle_only.error;
  EXPECT_EQ(trickle_only.options->fault_rates.trickle, 0.5);
  EXPECT_EQ(trickle_only.options->fault_rates.drop, 0.0);
}

TEST(SimCommandLine, PackWeightsAreDrawnOnceAnyOfTheirOptionsIsGiven) {
  const auto plain = parse({"--link", "/tmp/l"});
  ASSERT_TRUE(plain.options);
  EXPECT_FALSE(plain.options->pack_weights.drawn);
  // With the four pack-weight options given, in either argument form, drawn becomes true and each
  // value is taken; with none given, drawn stays false.
  const auto drawn = parse({"--link", "/tmp/l", "--give-away", "2.5", "--spread=1.5", "--underweight-rate", "0.02",
                            "--underweight-g", "20"});
  ASSERT_TRUE(drawn.options) << drawn.error;
  const PackWeights& w = drawn.options->pack_weights;
  EXPECT_TRUE(w.drawn);
  EXPECT_EQ(w.give_away_g, 2.5);
  EXPECT_EQ(w.spread_g, 1.5);
  EXPECT_EQ(w.underweight_rate, 0.02);
  EXPECT_EQ(w.underweight_g, 20);
}

TEST(SimCommandLine, RefusesWhatItCannotUse) {
  // Refused: no arguments at all, both --link and --device, an option missing its value, a rate
  // above 1, below 0 or not a number, an interval whose minimum exceeds its maximum, an unknown
  // option or production value, a negative version or spread, a non-numeric give-away and an
  // underweight of 0 g.
  const std::vector<std::vector<std::string_view>> bad{
      {},
      {"--link", "a", "--device", "b"},
      {"--link"},
      {"--link", "a", "--drop-rate", "1.5"},
      {"--link", "a", "--drop-rate", "lots"},
      {"--link", "a", "--fault-rate", "-0.1"},
      {"--link", "a", "--trickle-rate", "2"},
      {"--link", "a", "--pack-interval", "300:100"},
      {"--link", "a", "--production", "maybe"},
      {"--link", "a", "--frobnicate"},
      {"--link", "a", "--protocol-version", "-1"},
      {"--link", "a", "--spread", "-1"},
      {"--link", "a", "--give-away", "heaps"},
      {"--link", "a", "--underweight-rate", "2"},
      {"--link", "a", "--underweight-g", "0"},
  };
  for (const auto& arguments : bad) {
    const auto parsed = parse(arguments);
    // Each refusal yields no options and a non-empty error text.
    EXPECT_FALSE(parsed.options);
    EXPECT_FALSE(parsed.error.empty());
  }
}

}  // namespace
}  // namespace sim
