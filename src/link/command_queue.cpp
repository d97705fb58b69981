#include "link/command_queue.h"

#include <cstdio>
#include <string>

#include "formats/switches.h"
#include "link/frames.h"
#include "link/protocol_constants.h"
#include "link/status_block.h"
#include "link/status_poll.h"
#include "ui/key_codes.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/queue_log.h"
#include "ui/keyboard.h"

namespace unit_link {

CommandSlot command_slot;
uint8_t selected_bucket_byte = 0;

namespace {

constexpr int16_t kQueueWaitHundredths = 30;

// Keys typed while the console waits for its command to go out are dropped;
// a key script holds its steps meanwhile, so that it plays the same on a
// fast and on a loaded machine (and on a clean and on a noisy line). While
// a value waits to be executed only the keys are held.
struct ScriptHold {
  explicit ScriptHold(void (*hold)(bool)) : hold_(hold) { hold_(true); }
  ~ScriptHold() { hold_(false); }
  ScriptHold(const ScriptHold&) = delete;
  ScriptHold& operator=(const ScriptHold&) = delete;

 private:
  void (*hold_)(bool);
};

// The frame the poll sends for the command in the slot.
CommandFrame SlotFrame() {
  const CommandSlot& slot = command_slot;
  switch (slot.kind) {
    case QueueKind::BucketCommand:
      return BuildCommandFrame(slot.a, slot.b, selected_bucket_byte, 0);
    case QueueKind::WriteValue:
      return BuildCommandFrame(protocol::kCmdWriteValue, slot.b, 0, slot.value);
    case QueueKind::WriteConfig:
      return BuildCommandFrame(protocol::kCmdWriteConfig, slot.b, 0, slot.value);
    case QueueKind::Command:
    case QueueKind::Set:
    case QueueKind::Clear:
    case QueueKind::ReadSettings:
      break;
  }
  return BuildCommandFrame(slot.a, slot.b, slot.c, 0);
}

// "<ms> <EVENT> <why or -> <the seven bytes of the frame in hex>": what
// became of the command in the slot, for the queue log.
void LogSlot(const char* event, const char* why = "-") {
  std::string line = std::to_string(platform::MonotonicMs()) + " " + event + " " + why;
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
bool LinkDownTooLong() {
  return poll_state.link_down != 0 && platform::MonotonicMs() - poll_state.link_down_since_ms >= kLinkDownLimitMs;
}

int16_t Queue(QueueKind kind, uint8_t a, uint8_t b, uint8_t c) {
  command_slot.kind = kind;
  command_slot.a = a;
  command_slot.b = b;
  command_slot.c = c;
  command_slot.value = 0;
  return WaitCommandSent();
}

// How often a waiting write looks whether the unit has executed it. Keys
// typed meanwhile are dropped, except Esc, which gives the write up.
constexpr int16_t kWriteLookHundredths = 5;

int16_t WriteAndWait(QueueKind kind, uint8_t index, int16_t value) {
  command_slot.kind = kind;
  command_slot.b = index;
  command_slot.value = static_cast<uint16_t>(value);
  LogSlot("QUEUED");
  if (formats::switches.LinkEnabled == 0) {
    LogSlot("REFUSED", "link-off");
    return 0;
  }
  const ScriptHold hold(platform::HoldScriptedKeysOnly);
  poll_state.write_acknowledged = 0;
  command_slot.pending = 1;
  int16_t executed = 0;
  for (;;) {
    // The poll runs inside the key wait; only then are its flags looked at.
    const int16_t key = ui::ReadKey(kWriteLookHundredths);
    // The poll takes the unit's acknowledgement only from the answer to this
    // write (or from the status block right after its acknowledgement byte).
    if (poll_state.write_acknowledged != 0) {
      executed = 1;
      LogSlot("EXECUTED");
      break;
    }
    if (key == ui::KEY_ESC) {
      LogSlot("GIVEN-UP", "esc");
      break;
    }
    if (command_slot.pending == 0) {
      LogSlot("GIVEN-UP", "cleared");
      break;
    }
    if (LinkDownTooLong()) {
      LogSlot("GIVEN-UP", "link-down");
      break;
    }
  }
  command_slot.pending = 0;
  poll_state.write_acknowledged = 0;
  // So that the next write does not take this acknowledgement for its own.
  SetStatusByte(protocol::status::kAckByte, 0);
  return executed;
}

}  // namespace

int16_t WaitCommandSent() {
  LogSlot("QUEUED");
  if (formats::switches.LinkEnabled == 0) {
    command_slot.pending = 0;
    LogSlot("REFUSED", "link-off");
    return 0;
  }
  if (LinkDownTooLong()) {
    command_slot.pending = 0;
    LogSlot("REFUSED", "link-down");
    return 0;
  }
  const ScriptHold hold(platform::HoldScriptedKeys);
  command_slot.pending = 1;
  // A reply lost or spoiled on the line takes the link down until the next
  // good reply; the poll then sends the command (again). Dropping it at the
  // first such reply, or refusing it because one was lost just before,
  // would lose the operator's command on any noisy line.
  for (;;) {
    ui::ReadKey(kQueueWaitHundredths);
    if (command_slot.pending == 0) {
      LogSlot("SENT");
      return 1;
    }
    if (LinkDownTooLong()) {
      command_slot.pending = 0;
      LogSlot("GIVEN-UP", "link-down");
      return 0;
    }
  }
}

int16_t QueueCommand(uint8_t a, uint8_t b) { return Queue(QueueKind::Command, a, b, 0); }
int16_t QueueSet(uint8_t b, uint8_t c) { return Queue(QueueKind::Set, protocol::kCmdSet, b, c); }
int16_t QueueClear(uint8_t b, uint8_t c) { return Queue(QueueKind::Clear, protocol::kCmdClear, b, c); }
int16_t QueueBucketCommand(uint8_t a, uint8_t b) { return Queue(QueueKind::BucketCommand, a, b, 0); }
int16_t QueueReadBlock6() { return Queue(QueueKind::ReadSettings, protocol::kCmdReadSettings, 0, 0); }

int16_t WriteUnitValue(uint8_t item, int16_t value) {
  return WriteAndWait(QueueKind::WriteValue, item, value);
}

int16_t WriteConfigValue(uint8_t index, int16_t value) {
  return WriteAndWait(QueueKind::WriteConfig, index, value);
}

int16_t WriteConfigFlag(uint8_t index, int16_t flag) { return WriteConfigValue(index, flag != 0 ? -1 : 0); }

int16_t WriteConfigLong(uint8_t index, int32_t value) {
  if (WriteConfigValue(index, static_cast<int16_t>(value / 65536)) == 0) return 0;
  return WriteConfigValue(static_cast<uint8_t>(index + 1), static_cast<int16_t>(value % 65536));
}

int16_t SendResetSequence() {
  QueueCommand(protocol::kCmdAction, 5);
  QueueClear(9, 4);
  return 0;
}

}  // namespace unit_link
