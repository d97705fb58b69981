#include "fault_injection.h"

#include "link/protocol_constants.h"

namespace sim {

FaultedReply FaultInjector::apply(std::vector<uint8_t> reply) {
  ++counts_.replies;
  const bool is_block = reply.size() == protocol::kBlockFrameSize;
  if (random_.chance(rates_.drop)) {
    ++counts_.dropped;
    return {FaultKind::drop, {}};
  }
  if (random_.chance(rates_.corrupt)) {
    ++counts_.corrupted;
    corrupt(reply);
    return {FaultKind::corrupt, std::move(reply)};
  }
  if (is_block && random_.chance(rates_.shorten)) {
    ++counts_.shortened;
    reply.pop_back();
    return {FaultKind::shorten, std::move(reply)};
  }
  // Status pages always come at line rate: only the blocks the console
  // asks for now and then (and waits for whole) are slowed.
  if (is_block && reply[1] != protocol::kBlockStatus && random_.chance(rates_.trickle)) {
    ++counts_.trickled;
    return {FaultKind::trickle, std::move(reply)};
  }
  if (random_.chance(rates_.noise)) {
    ++counts_.noisy;
    if (random_.chance(0.5)) {
      const auto extra = random_bytes(1, 8);
      reply.insert(reply.end(), extra.begin(), extra.end());
      return {FaultKind::noise_after, std::move(reply)};
    }
    ++counts_.garbage;
    auto garbage = random_bytes(1, 16);
    // A garbage reply must not look like the start of a real one.
    if (garbage[0] == protocol::kBlockStart || garbage[0] == protocol::kAck) garbage[0] = 0x00;
    return {FaultKind::garbage, std::move(garbage)};
  }
  return {FaultKind::none, std::move(reply)};
}

void FaultInjector::corrupt(std::vector<uint8_t>& reply) {
  if (reply.size() < protocol::kBlockFrameSize) {
    // The acknowledgement byte becomes a byte that is neither 0xA5 nor '2'.
    for (auto& byte : reply) byte = static_cast<uint8_t>(0x40 + random_.between(0, 0x3F)) ^ 0x80;
    return;
  }
  // Changing one byte by less than 256 always changes the 16-bit word sum.
  const auto position = static_cast<std::size_t>(
      random_.between(protocol::kBlockDataOffset, protocol::kBlockChecksumOffset - 1));
  reply[position] ^= static_cast<uint8_t>(random_.between(1, 255));
}

std::vector<uint8_t> FaultInjector::random_bytes(int64_t min_count, int64_t max_count) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(random_.between(min_count, max_count)));
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random_.between(0, 255));
  return bytes;
}

const char* fault_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::none:
      return "none";
    case FaultKind::drop:
      return "drop";
    case FaultKind::corrupt:
      return "corrupt";
    case FaultKind::shorten:
      return "short";
    case FaultKind::noise_after:
      return "noise";
    case FaultKind::garbage:
      return "garbage";
    case FaultKind::trickle:
      return "trickle";
  }
  return "none";
}

std::string describe_fault_counts(const FaultCounts& counts) {
  return "replies=" + std::to_string(counts.replies) + " drop=" + std::to_string(counts.dropped) +
         " corrupt=" + std::to_string(counts.corrupted) + " short=" + std::to_string(counts.shortened) +
         " noise=" + std::to_string(counts.noisy) + " garbage=" + std::to_string(counts.garbage) +
         " trickle=" + std::to_string(counts.trickled);
}

}  // namespace sim
