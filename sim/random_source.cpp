/*
 * Derives every draw, whether uniform, ranged, chance or normal, from one 64-bit state that next()
 * advances.
 */
#include "random_source.h"

#include <cmath>
#include <numbers>

namespace sim {

uint64_t RandomSource::next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Keeps a draw's top 53 bits and scales them below 1, so 0 is a possible result.
double RandomSource::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

int64_t RandomSource::between(int64_t low, int64_t high) {
  if (high <= low) return low;
  const uint64_t span = static_cast<uint64_t>(high - low) + 1;
  return low + static_cast<int64_t>(next() % span);
}

double RandomSource::normal() {
  const double u1 = 1.0 - unit();  // (0, 1]: the logarithm stays finite
  const double u2 = unit();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

bool RandomSource::chance(double probability) {
  // Zero or less draws nothing, so the sequence stays as it was.
  if (probability <= 0.0) return false;
  return unit() < probability;
}

}  // namespace sim
