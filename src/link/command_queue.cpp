#include "link/command_queue.h"

#include <cstdio>
#include <string>

#include "formats/switches.h"
#include "link/console_link.h"
#include "link/protocol_constants.h"
#include "link/status_block.h"
#include "link/status_poll.h"
#include "platform/queue_log.h"

namespace unit_link {
namespace {

// How often a queued command looks whether the poll has sent it: the screen
// goes on at once after, not up to a third of a second later.
constexpr int16_t kQueueWaitHundredths = 5;

// How often a waiting write looks whether the unit has executed it. Keys
// typed meanwhile wait for the screen, but Esc, which gives the write up.
constexpr int16_t kWriteLookHundredths = 5;

// Holds a key script's steps (or its keys alone) while it lives.
class ScriptHold {
 public:
  ScriptHold(OperatorWait& wait, bool keys_only) : wait_(wait), keys_only_(keys_only) { Hold(true); }
  ~ScriptHold() { Hold(false); }
  ScriptHold(const ScriptHold&) = delete;
  ScriptHold& operator=(const ScriptHold&) = delete;

 private:
  void Hold(bool hold) { keys_only_ ? wait_.HoldScriptedKeys(hold) : wait_.HoldScript(hold); }
  OperatorWait& wait_;
  bool keys_only_;
};

}  // namespace

CommandFrame CommandQueue::SlotFrame() const {
  switch (slot_.kind) {
    case QueueKind::WriteValue:
      return BuildCommandFrame(protocol::kCmdWriteValue, slot_.b, 0, slot_.value);
    case QueueKind::WriteConfig:
      return BuildCommandFrame(protocol::kCmdWriteConfig, slot_.b, 0, slot_.value);
    case QueueKind::Command:
    case QueueKind::Set:
    case QueueKind::Clear:
    case QueueKind::BucketCommand:
    case QueueKind::ReadSettings:
      break;
  }
  return BuildCommandFrame(slot_.a, slot_.b, slot_.c, 0);
}

// "<ms> <EVENT> <why or -> <the seven bytes of the frame in hex>": what
// became of the command in the slot, for the queue log.
void CommandQueue::LogSlot(const char* event, const char* why) const {
  std::string line = std::to_string(clock_.NowMs()) + " " + event + " " + why;
  for (const uint8_t byte : SlotFrame()) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", byte);
    line += hex;
  }
  platform::AppendToQueueLog(line);
}

// Whether the link has now been down for the limit: longer than a noisy
// line explains. Counted from the moment the poll saw it go down (or from
// the start, before the first reply), so that a command given just after a
// lost reply, or in the first seconds after start-up, waits for the unit,
// while one given to a unit that has been silent for long is refused at once.
bool CommandQueue::LinkDownTooLong() const {
  const PollState& poll = poll_.state();
  return poll.link_down != 0 && clock_.NowMs() - poll.link_down_since_ms >= kLinkDownLimitMs;
}

int16_t CommandQueue::Queue(QueueKind kind, uint8_t a, uint8_t b, uint8_t c) {
  slot_.kind = kind;
  slot_.a = a;
  slot_.b = b;
  slot_.c = c;
  slot_.value = 0;
  return WaitCommandSent();
}

int16_t CommandQueue::WriteAndWait(QueueKind kind, uint8_t index, int16_t value) {
  slot_.kind = kind;
  slot_.b = index;
  slot_.value = static_cast<uint16_t>(value);
  LogSlot("QUEUED");
  if (formats::switches.LinkEnabled == 0) {
    LogSlot("REFUSED", "link-off");
    return 0;
  }
  const ScriptHold hold(wait_, true);
  poll_.ForgetWriteAcknowledgement();
  slot_.pending = 1;
  int16_t executed = 0;
  for (;;) {
    // The poll runs inside the key wait; only then are its flags looked at.
    const bool escape = wait_.WaitForEscape(kWriteLookHundredths);
    // The poll takes the unit's acknowledgement only from the answer to this
    // write (or from the status block right after its acknowledgement byte).
    if (poll_.WriteAcknowledged()) {
      executed = 1;
      LogSlot("EXECUTED");
      break;
    }
    if (escape) {
      LogSlot("GIVEN-UP", "esc");
      break;
    }
    if (slot_.pending == 0) {
      LogSlot("GIVEN-UP", "cleared");
      break;
    }
    if (LinkDownTooLong()) {
      LogSlot("GIVEN-UP", "link-down");
      break;
    }
  }
  slot_.pending = 0;
  poll_.ForgetWriteAcknowledgement();
  // So that the next write does not take this acknowledgement for its own.
  poll_.status().SetByte(protocol::status::kAckByte, 0);
  return executed;
}

int16_t CommandQueue::WaitCommandSent() {
  LogSlot("QUEUED");
  if (formats::switches.LinkEnabled == 0) {
    slot_.pending = 0;
    LogSlot("REFUSED", "link-off");
    return 0;
  }
  if (LinkDownTooLong()) {
    slot_.pending = 0;
    LogSlot("REFUSED", "link-down");
    return 0;
  }
  const ScriptHold hold(wait_, false);
  slot_.pending = 1;
  // A reply lost or spoiled on the line takes the link down until the next
  // good reply; the poll then sends the command (again). Dropping it at the
  // first such reply, or refusing it because one was lost just before,
  // would lose the operator's command on any noisy line.
  for (;;) {
    // A command cannot be taken back: it goes out as soon as the unit
    // answers (or is refused at the link-down limit), and every key typed
    // meanwhile, Esc too, waits for the screen.
    wait_.Wait(kQueueWaitHundredths);
    if (slot_.pending == 0) {
      LogSlot("SENT");
      return 1;
    }
    if (LinkDownTooLong()) {
      slot_.pending = 0;
      LogSlot("GIVEN-UP", "link-down");
      return 0;
    }
  }
}

int16_t CommandQueue::QueueCommand(uint8_t a, uint8_t b) { return Queue(QueueKind::Command, a, b, 0); }
int16_t CommandQueue::QueueSet(uint8_t b, uint8_t c) { return Queue(QueueKind::Set, protocol::kCmdSet, b, c); }
int16_t CommandQueue::QueueClear(uint8_t b, uint8_t c) {
  return Queue(QueueKind::Clear, protocol::kCmdClear, b, c);
}
int16_t CommandQueue::QueueBucketCommand(uint8_t a, uint8_t b, uint8_t bucket_byte) {
  return Queue(QueueKind::BucketCommand, a, b, bucket_byte);
}
int16_t CommandQueue::QueueReadBlock6() {
  return Queue(QueueKind::ReadSettings, protocol::kCmdReadSettings, 0, 0);
}

int16_t CommandQueue::WriteUnitValue(uint8_t item, int16_t value) {
  return WriteAndWait(QueueKind::WriteValue, item, value);
}

int16_t CommandQueue::WriteConfigValue(uint8_t index, int16_t value) {
  return WriteAndWait(QueueKind::WriteConfig, index, value);
}

int16_t CommandQueue::WriteConfigFlag(uint8_t index, int16_t flag) {
  return WriteConfigValue(index, flag != 0 ? -1 : 0);
}

int16_t CommandQueue::WriteConfigLong(uint8_t index, int32_t value) {
  if (WriteConfigValue(index, static_cast<int16_t>(value / 65536)) == 0) return 0;
  return WriteConfigValue(static_cast<uint8_t>(index + 1), static_cast<int16_t>(value % 65536));
}

int16_t CommandQueue::SendResetSequence() {
  const int16_t action = QueueCommand(protocol::kCmdAction, 5);
  const int16_t clear = QueueClear(9, 4);
  return action != 0 && clear != 0 ? 1 : 0;
}

int16_t QueueCommand(uint8_t a, uint8_t b) { return ConsoleLink().queue.QueueCommand(a, b); }
int16_t QueueSet(uint8_t b, uint8_t c) { return ConsoleLink().queue.QueueSet(b, c); }
int16_t QueueClear(uint8_t b, uint8_t c) { return ConsoleLink().queue.QueueClear(b, c); }
int16_t QueueBucketCommand(uint8_t a, uint8_t b, uint8_t bucket_byte) {
  return ConsoleLink().queue.QueueBucketCommand(a, b, bucket_byte);
}
int16_t QueueReadBlock6() { return ConsoleLink().queue.QueueReadBlock6(); }
int16_t WaitCommandSent() { return ConsoleLink().queue.WaitCommandSent(); }
int16_t WriteUnitValue(uint8_t item, int16_t value) { return ConsoleLink().queue.WriteUnitValue(item, value); }
int16_t WriteConfigValue(uint8_t index, int16_t value) { return ConsoleLink().queue.WriteConfigValue(index, value); }
int16_t WriteConfigFlag(uint8_t index, int16_t flag) { return ConsoleLink().queue.WriteConfigFlag(index, flag); }
int16_t WriteConfigLong(uint8_t index, int32_t value) { return ConsoleLink().queue.WriteConfigLong(index, value); }
int16_t SendResetSequence() { return ConsoleLink().queue.SendResetSequence(); }

}  // namespace unit_link
