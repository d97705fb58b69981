// Who may send keys to the console from a browser, and how fast: the token
// compared without giving away by its timing how much of a guess was right,
// a rate limit on keys, and the bookkeeping that makes a wrong token cost the
// guesser time without holding up anyone else. Pure logic: times are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace remote {

// Whether the Authorization header's value is "Bearer " and the token. The
// SHA-256 digests of both are compared whole, so the time taken shows
// neither the length of a guess nor where it goes wrong.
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

// Key requests being checked. One at a time from each address; after a
// wrong token the address waits a while before its next check, and the
// answer to the wrong token is held back for as long while a place for that
// is free, so that holding answers never occupies every thread of the
// server. What one address does never takes another's chance: the token
// holder's address, which sends no wrong tokens, is always checked at once.
// A request that cannot begin is refused without its token being looked at,
// so hurrying gives a guesser nothing.
class KeyCheckGate {
 public:
  // `most_held`: answers held back at once; `bar_ms`: how long an address
  // waits after a wrong token; `most_remembered`: addresses with a wrong
  // token remembered at once (the oldest is forgotten first).
  KeyCheckGate(int most_held, int64_t bar_ms, std::size_t most_remembered);
  // False when a check from the address is in progress or it sent a wrong
  // token less than bar_ms ago.
  bool Begin(const std::string& peer_address, int64_t now_ms);
  // The token was wrong. True when the answer may be held back (a place was
  // taken, given back by EndHold).
  bool Wrong(const std::string& peer_address, int64_t now_ms);
  void EndHold();
  void End(const std::string& peer_address);

 private:
  void Forget(int64_t now_ms);

  const int most_held_;
  const int64_t bar_ms_;
  const std::size_t most_remembered_;
  int held_ = 0;
  std::set<std::string> checking_;
  std::map<std::string, int64_t> barred_until_ms_;
};

}  // namespace remote
