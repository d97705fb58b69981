// The one-slot command queue. Screens never send frames themselves: they put
// one command into the slot and wait in the keyboard reader while the status
// poll sends it in place of its next poll request.
#pragma once

#include <cstdint>

#include "link/frames.h"
#include "link/link_port.h"

namespace unit_link {

class StatusPoll;

enum class QueueKind : int16_t {
  Command = 0,        // a, b, 0, 0 with retries
  Set = 1,            // 13, b, c, 0 with retries
  Clear = 2,          // 14, b, c, 0 with retries
  BucketCommand = 3,  // a, b, the bucket byte (in c), 0 with retries
  ReadSettings = 4,   // 12, then the settings block is read
  WriteValue = 5,     // 17, b, 0, value on every poll turn until acknowledged
  WriteConfig = 6,    // 18, b, 0, value on every poll turn until acknowledged
};

struct CommandSlot {
  QueueKind kind = QueueKind::Command;
  uint8_t a = 0;
  uint8_t b = 0;
  uint8_t c = 0;
  uint16_t value = 0;
  int16_t pending = 0;
};

// A lost or spoiled reply costs a silence of about 1.15 s before the poll
// tries again. Four of those in a row (about 4.6 s) are no longer a noisy
// line but a unit that does not answer, so a queued command or a write gives
// up after 5 s of a link that stays down.
constexpr int64_t kLinkDownLimitMs = 5000;

// How a screen waits for its command: the console's key wait, whose every
// turn runs the poll. Keys typed meanwhile wait for the screen, but Esc,
// which breaks a write off; a key script holds its steps, so that it plays
// the same on a fast and on a loaded machine.
class OperatorWait {
 public:
  virtual ~OperatorWait() = default;
  // Waits at most `hundredths` of a second, leaving typed keys where they
  // are.
  virtual void Wait(int16_t hundredths) = 0;
  // The same, but an Esc typed is taken and ends the wait: true then.
  virtual bool WaitForEscape(int16_t hundredths) = 0;
  // Holds a key script's steps (waits and snapshots among them) while true.
  virtual void HoldScript(bool hold) = 0;
  // Holds only a key script's keys while true.
  virtual void HoldScriptedKeys(bool hold) = 0;
};

class CommandQueue {
 public:
  CommandQueue(StatusPoll& poll, OperatorWait& wait, LinkClock& clock) : poll_(poll), wait_(wait), clock_(clock) {}
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // The command waiting for the poll; the poll clears `pending` once it went.
  CommandSlot& slot() { return slot_; }
  // The frame the poll sends for the command in the slot.
  CommandFrame SlotFrame() const;

  int16_t QueueCommand(uint8_t a, uint8_t b);
  int16_t QueueSet(uint8_t b, uint8_t c);
  int16_t QueueClear(uint8_t b, uint8_t c);
  // a, b and the bucket byte (the bucket less one) of the bucket screens.
  int16_t QueueBucketCommand(uint8_t a, uint8_t b, uint8_t bucket_byte);
  int16_t QueueReadBlock6();

  // Waits until the poll has sent the command in the slot (1). It outlives
  // a lost or spoiled reply: the poll sends it when the unit answers again,
  // and only a link that has been down for kLinkDownLimitMs drops it (0) -
  // at once when the link had been down that long before the command was
  // queued, or when communication is off.
  int16_t WaitCommandSent();

  // Writes a value with command 17 (18 for the machine configuration) and
  // waits until the unit has executed it (its acknowledgement in status byte
  // 23). Returns 1 when it was executed, 0 when it was not: the operator
  // pressed Esc, communication is off, or the link has been down for
  // kLinkDownLimitMs. One failed exchange does not end the wait: the poll
  // re-polls, and the write goes out again once the unit answers.
  int16_t WriteUnitValue(uint8_t item, int16_t value);
  int16_t WriteConfigValue(uint8_t index, int16_t value);
  // -1 (0xFFFF) for on, 0 for off. 1 when executed.
  int16_t WriteConfigFlag(uint8_t index, int16_t flag);
  // A 32-bit value as two words: quotient and remainder of a division by
  // 65536. 1 when both were executed; the second is not sent when the first
  // was not.
  int16_t WriteConfigLong(uint8_t index, int32_t value);

  // The reset of the machine: action 5, then clear (9, 4). 1 when both were
  // sent, 0 when the queue refused either.
  int16_t SendResetSequence();

 private:
  void LogSlot(const char* event, const char* why = "-") const;
  bool LinkDownTooLong() const;
  int16_t Queue(QueueKind kind, uint8_t a, uint8_t b, uint8_t c);
  int16_t WriteAndWait(QueueKind kind, uint8_t index, int16_t value);

  StatusPoll& poll_;
  OperatorWait& wait_;
  LinkClock& clock_;
  CommandSlot slot_;
};

// The console's queue, for the screens.
int16_t QueueCommand(uint8_t a, uint8_t b);
int16_t QueueSet(uint8_t b, uint8_t c);
int16_t QueueClear(uint8_t b, uint8_t c);
int16_t QueueBucketCommand(uint8_t a, uint8_t b, uint8_t bucket_byte);
int16_t QueueReadBlock6();
int16_t WaitCommandSent();
int16_t WriteUnitValue(uint8_t item, int16_t value);
int16_t WriteConfigValue(uint8_t index, int16_t value);
int16_t WriteConfigFlag(uint8_t index, int16_t flag);
int16_t WriteConfigLong(uint8_t index, int32_t value);
int16_t SendResetSequence();

}  // namespace unit_link
