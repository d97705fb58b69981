// Who may send keys to the console from a browser, and how fast: the token
// compared without giving away by its timing how much of a guess was right,
// a rate limit on keys, and the bookkeeping that makes a wrong token cost the
// guesser time without holding up anyone else. Pure logic: times are given.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace remote {

// Whether the Authorization header's value is "Bearer " and the token. The
// time taken depends on the lengths only, never on where a guess goes wrong.
bool BearerTokenMatches(std::string_view header_value, std::string_view token);

// A bucket of keys, refilled at a steady rate: a person typing fast never
// meets it, a program flooding the console does.
class KeyRateLimit {
 public:
  KeyRateLimit(int burst_keys, int keys_per_second);
  // Takes `keys` from the bucket when it holds that many (true); else takes
  // nothing.
  bool Take(int keys, int64_t now_ms);

 private:
  // In thousandths of a key, so that whole milliseconds refill exactly.
  int64_t capacity_ = 0;
  int64_t refill_per_ms_ = 0;
  int64_t available_ = 0;
  int64_t last_ms_ = -1;
};

// Key requests being checked. One at a time from each address, and only a few
// at once in all, so that the answers to wrong tokens, each held back for a
// while, never occupy every thread of the server. A request that cannot
// begin is refused without its token being looked at, so hurrying gives a
// guesser nothing.
class KeyCheckGate {
 public:
  explicit KeyCheckGate(int most_at_once) : most_at_once_(most_at_once) {}
  bool Begin(const std::string& peer_address);
  void End(const std::string& peer_address);

 private:
  int most_at_once_ = 0;
  std::set<std::string> checking_;
};

}  // namespace remote
