#include "remote/remote_access.h"

#include <algorithm>
#include <span>

#include "platform/sha256.h"

namespace remote {

bool BearerTokenMatches(std::string_view header_value, std::string_view token) {
  if (token.empty()) return false;
  // Digests of a fixed length are compared, every byte of them: neither the
  // length of a guess nor where it first goes wrong shows in the time taken.
  const std::string expected = "Bearer " + std::string(token);
  const platform::Sha256Digest wanted = platform::Sha256(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(expected.data()), expected.size()));
  const platform::Sha256Digest given = platform::Sha256(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(header_value.data()), header_value.size()));
  unsigned difference = 0;
  for (std::size_t i = 0; i < wanted.size(); ++i) difference |= wanted[i] ^ given[i];
  return difference == 0;
}

namespace {
constexpr int64_t kPartsOfAKey = 1000;
}

KeyRateLimit::KeyRateLimit(int burst_keys, int keys_per_second)
    : capacity_(int64_t{burst_keys} * kPartsOfAKey),
      refill_per_ms_(keys_per_second),
      available_(capacity_) {}

bool KeyRateLimit::Take(int keys, int64_t now_ms) {
  if (last_ms_ >= 0 && now_ms > last_ms_)
    available_ = std::min(capacity_, available_ + (now_ms - last_ms_) * refill_per_ms_);
  if (last_ms_ < 0 || now_ms > last_ms_) last_ms_ = now_ms;
  const int64_t wanted = int64_t{keys} * kPartsOfAKey;
  if (keys < 0 || wanted > available_) return false;
  available_ -= wanted;
  return true;
}

KeyCheckGate::KeyCheckGate(int most_held, int64_t bar_ms, std::size_t most_remembered)
    : most_held_(most_held), bar_ms_(bar_ms), most_remembered_(most_remembered) {}

void KeyCheckGate::Forget(int64_t now_ms) {
  std::erase_if(barred_until_ms_, [now_ms](const auto& entry) { return entry.second <= now_ms; });
}

bool KeyCheckGate::Begin(const std::string& peer_address, int64_t now_ms) {
  Forget(now_ms);
  if (checking_.count(peer_address) != 0 || barred_until_ms_.count(peer_address) != 0) return false;
  checking_.insert(peer_address);
  return true;
}

bool KeyCheckGate::Wrong(const std::string& peer_address, int64_t now_ms) {
  Forget(now_ms);
  // Many addresses at once: the one whose wait ends first goes, so the
  // memory stays bounded and every address still waits most of its time.
  while (!barred_until_ms_.empty() && barred_until_ms_.size() >= most_remembered_) {
    barred_until_ms_.erase(std::min_element(barred_until_ms_.begin(), barred_until_ms_.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  barred_until_ms_[peer_address] = now_ms + bar_ms_;
  if (held_ >= most_held_) return false;
  ++held_;
  return true;
}

void KeyCheckGate::EndHold() {
  if (held_ > 0) --held_;
}

void KeyCheckGate::End(const std::string& peer_address) { checking_.erase(peer_address); }

}  // namespace remote
