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

bool KeyCheckGate::Begin(const std::string& peer_address) {
  if (checking_.count(peer_address) != 0) return false;
  if (static_cast<int>(checking_.size()) >= most_at_once_) return false;
  checking_.insert(peer_address);
  return true;
}

void KeyCheckGate::End(const std::string& peer_address) { checking_.erase(peer_address); }

}  // namespace remote
