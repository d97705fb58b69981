// Line faults put into the unit's replies on purpose, so that the console's
// retries and receive states can be tried. Each reply is judged once, in this
// order, and the first fault that hits is the only one: dropped (nothing is
// sent), corrupted (one byte changed so the checksum fails; an 0xA5 becomes
// another byte), short (a block reply loses its last byte: 133 bytes),
// trickled (a parameter, settings or machine-data block goes out whole but
// one byte every kTrickleFaultGapMs, slower than the console waits for a
// block), noisy (half of the time random bytes after the reply, otherwise a
// garbage reply of random bytes instead of it). The draws come from the
// seed, so a run can be repeated exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "random_source.h"

namespace sim {

struct FaultRates {
  double drop = 0.0;
  double corrupt = 0.0;
  double shorten = 0.0;
  double noise = 0.0;
  double trickle = 0.0;
};

enum class FaultKind { none, drop, corrupt, shorten, noise_after, garbage, trickle };

// One byte every 20 ms: a block takes 2.7 s, where the line takes 77 ms.
constexpr int64_t kTrickleFaultGapMs = 20;

struct FaultCounts {
  uint64_t replies = 0;
  uint64_t dropped = 0;
  uint64_t corrupted = 0;
  uint64_t shortened = 0;
  uint64_t noisy = 0;    // both kinds of noise
  uint64_t garbage = 0;  // of which garbage replies
  uint64_t trickled = 0;
};

struct FaultedReply {
  FaultKind kind = FaultKind::none;
  std::vector<uint8_t> bytes;  // what actually goes on the line
};

class FaultInjector {
 public:
  FaultInjector(FaultRates rates, uint64_t seed) : rates_(rates), random_(seed) {}

  FaultedReply apply(std::vector<uint8_t> reply);
  const FaultCounts& counts() const { return counts_; }

 private:
  void corrupt(std::vector<uint8_t>& reply);
  std::vector<uint8_t> random_bytes(int64_t min_count, int64_t max_count);

  FaultRates rates_{};
  RandomSource random_;
  FaultCounts counts_{};
};

const char* fault_name(FaultKind kind);

// "replies=R drop=D corrupt=C short=S noise=N garbage=G trickle=T"
std::string describe_fault_counts(const FaultCounts& counts);

}  // namespace sim
