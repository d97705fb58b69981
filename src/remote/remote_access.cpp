#include "remote/remote_access.h"

#include <algorithm>

namespace remote {

bool BearerTokenMatches(std::string_view header_value, std::string_view token) {
  constexpr std::string_view kScheme = "Bearer ";
  if (header_value.size() != kScheme.size() + token.size() || token.empty()) return false;
  // Every byte is looked at, whatever the first difference.
  unsigned difference = 0;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    difference |= static_cast<unsigned char>(header_value[i]) ^ static_cast<unsigned char>(kScheme[i]);
  for (std::size_t i = 0; i < token.size(); ++i)
    difference |= static_cast<unsigned char>(header_value[kScheme.size() + i]) ^ static_cast<unsigned char>(token[i]);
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
