// A small seeded random source (SplitMix64). The same seed gives the same
// sequence on every machine and library, so a test can repeat a run exactly.
#pragma once

#include <cstdint>

namespace sim {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed) : state_(seed) {}

  uint64_t next();
  // Uniform in [0, 1).
  double unit();
  // Uniform in [low, high], both included; low when high < low.
  int64_t between(int64_t low, int64_t high);
  // True with the given probability (0..1).
  bool chance(double probability);
  // Standard normal (mean 0, standard deviation 1), by Box and Muller.
  double normal();

 private:
  uint64_t state_ = 0;
};

}  // namespace sim
