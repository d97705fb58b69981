// A weighing unit played by a test, behind the link's port: it takes the
// frames the console sends and answers as the test scripts it, on a clock
// that moves only when the link waits or the test moves it. A silence of
// 1.15 s, or the five seconds of a link-down limit, take no time at all.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "link/command_queue.h"
#include "link/console_link.h"
#include "link/frames.h"
#include "link/link_port.h"
#include "link/protocol_constants.h"

namespace unit_link::testing_unit {

using Bytes = std::vector<uint8_t>;

// A status reply of `page` whose block holds the console's protocol version
// and the acknowledgement byte given.
inline Bytes StatusReply(int page, uint8_t ack_byte = 0) {
  BlockFrame frame{};
  frame[protocol::kBlockDataOffset + protocol::status::kVersionWord + 1] = protocol::kProtocolVersion;
  frame[protocol::kBlockDataOffset + protocol::status::kAckByte] = ack_byte;
  CompleteBlockFrame(frame, protocol::kBlockStatus, static_cast<uint16_t>(page));
  return Bytes(frame.begin(), frame.end());
}

class ScriptedUnit final : public LinkPort {
 public:
  // What the unit sends back for a whole frame from the console (a 7-byte
  // command or a 134-byte block); nothing for a lost answer.
  std::function<Bytes(const Bytes& frame)> answer = [](const Bytes&) { return Bytes{}; };

  // Every whole frame the console sent, and the clock when it went.
  struct Sent {
    Bytes frame;
    int64_t at_ms;
  };
  std::vector<Sent> sent;
  // When each resynchronisation byte went (sent with odd parity).
  std::vector<int64_t> resyncs_ms;

  void Advance(int64_t ms) { now_ms_ += ms; }

  // The command frames sent with command byte a (and b, when given).
  std::vector<Sent> Commands(uint8_t a, int b = -1) const {
    std::vector<Sent> found;
    for (const Sent& s : sent)
      if (s.frame.size() == protocol::kCommandFrameSize && s.frame[1] == a && (b < 0 || s.frame[2] == b))
        found.push_back(s);
    return found;
  }

  bool IsOpen() const override { return true; }
  std::size_t ReadAvailable(uint8_t* into, std::size_t room) override {
    const std::size_t n = std::min(room, incoming_.size());
    std::copy_n(incoming_.begin(), n, into);
    incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }
  void Write(std::span<const uint8_t> bytes) override {
    for (const uint8_t byte : bytes) {
      if (odd_parity_) {
        resyncs_ms.push_back(now_ms_);  // the unit skips it
        continue;
      }
      frame_.push_back(byte);
      const std::size_t whole =
          frame_[0] == protocol::kBlockStart ? protocol::kBlockFrameSize : protocol::kCommandFrameSize;
      if (frame_.size() < whole) continue;
      sent.push_back({frame_, now_ms_});
      const Bytes reply = answer(frame_);
      incoming_.insert(incoming_.end(), reply.begin(), reply.end());
      frame_.clear();
    }
  }
  void Drain() override {}
  void SetOddParity(bool odd) override { odd_parity_ = odd; }
  int64_t NowMs() override { return now_ms_; }
  int64_t CalendarMs() override { return 1'700'000'000'000 + now_ms_; }
  // Waiting is time passing: at least a millisecond, so that no loop of the
  // link spins on a clock that stands still.
  void WaitForInput(int max_ms) override {
    if (incoming_.empty()) now_ms_ += std::max(max_ms, 1);
  }
  void WakeBy(int64_t) override {}
  void QuietUntil(int64_t) override {}

 private:
  int64_t now_ms_ = 10'000;
  bool odd_parity_ = false;
  Bytes frame_;
  std::deque<uint8_t> incoming_;
};

// The screens' wait: a key wait whose every turn runs the poll, 10 ms apart
// on the unit's clock. Keys are never typed.
class TurningWait final : public OperatorWait {
 public:
  explicit TurningWait(ScriptedUnit& unit) : unit_(unit) {}
  void Attach(Link& link) { link_ = &link; }

  static constexpr int64_t kTurnMs = 10;

  void Wait(int16_t hundredths) override {
    const int64_t until = unit_.NowMs() + hundredths * 10;
    do {
      link_->poll.Turn();
      unit_.Advance(kTurnMs);
    } while (unit_.NowMs() < until);
  }
  bool WaitForEscape(int16_t hundredths) override {
    Wait(hundredths);
    return false;
  }
  void HoldScript(bool hold) override { holds_ += hold ? 1 : -1; }
  void HoldScriptedKeys(bool hold) override { holds_ += hold ? 1 : -1; }
  int holds() const { return holds_; }

 private:
  ScriptedUnit& unit_;
  Link* link_ = nullptr;
  int holds_ = 0;
};

// A link over a scripted unit, with the console's switches and records as
// they are at start-up and no screen shown.
struct ScriptedLink {
  ScriptedLink();
  ~ScriptedLink();
  ScriptedLink(const ScriptedLink&) = delete;
  ScriptedLink& operator=(const ScriptedLink&) = delete;

  // Turns the poll every 10 ms of the unit's clock until done() holds (true)
  // or limit_ms have passed (false).
  template <typename Done>
  bool TurnUntil(Done done, int64_t limit_ms) {
    const int64_t until = unit.NowMs() + limit_ms;
    while (!done()) {
      if (unit.NowMs() >= until) return false;
      link.poll.Turn();
      unit.Advance(TurningWait::kTurnMs);
    }
    return true;
  }
  // Polls until the first good reply has brought the link up.
  bool TurnUntilUp() {
    return TurnUntil([this] { return link.poll.state().link_down == 0; }, 5000);
  }

  ScriptedUnit unit;
  TurningWait wait{unit};
  Link link{unit, wait};
};

}  // namespace unit_link::testing_unit
