// Frame-level operations of the link: commands with their retries, block
// frames, and the block requests (settings block, parameter block). Called
// from the status poll and the program transfer, which run inside the poll
// hook; screens never call these.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "link/frames.h"
#include "link/serial_link.h"

namespace unit_link {

// The outcome of the first byte of an answer to a command.
enum class FirstByte { Waiting, BlockReply, Acknowledged, Failed };
FirstByte ClassifyFirstByte(int16_t rx_state, int16_t count, uint8_t first_byte);

// A block not whole after this long is not coming at a usable rate (see
// LinkTransfer::WaitForBlockReply).
constexpr int64_t kBlockReplyLimitMs = 1500;

class LinkTransfer {
 public:
  explicit LinkTransfer(SerialLink& serial) : serial_(serial) {}
  LinkTransfer(const LinkTransfer&) = delete;
  LinkTransfer& operator=(const LinkTransfer&) = delete;

  SerialLink& serial() { return serial_; }

  // Which status page a poll request (a = 1) asks for: the poll gives the
  // page it wants next and notes it as requested.
  void SetPollPageSource(std::function<uint8_t()> source) { poll_page_ = std::move(source); }

  // The block frame being sent; callers place the 128 data bytes first.
  BlockFrame& TransmitBlock() { return transmit_block_; }

  // Sends one command frame (nothing when the link is disabled). For a poll
  // request (a = 1) the poll's next page replaces b.
  void SendCommandFrame(uint8_t a, uint8_t b, uint8_t c, uint16_t d);

  // Sends a command until the unit's first byte is a block start or the
  // acknowledgement, at most `tries` times with a resynchronisation between.
  // 1 on success; 0 on failure or when the link is disabled.
  int16_t SendCommandWithRetry(uint8_t a, uint8_t b, uint8_t c, uint16_t d, int16_t tries);

  // Sends the transmit block with its header and checksum; the receiver is
  // reset just before the last byte so the unit's answer is caught whole.
  void SendBlockFrame(uint8_t type, uint16_t number);

  // Takes up the reply until a whole block is in (true), or until it ended
  // otherwise (false). A block takes 77 ms on the line and the unit may take a
  // silence (about 1.15 s) before its first byte; a block not whole after
  // kBlockReplyLimitMs is not coming at a usable rate and ends as a silence
  // would. Without that limit a unit that trickles its bytes, each renewing
  // the silence time, would hold the console, its keys and Ctrl-C for minutes.
  bool WaitForBlockReply();

  // The 16-bit word sum of the reply in the receive buffer is right.
  int16_t ReplyChecksumOk() const;

  // Asks for the settings block (command 12) and stores it. 1 when a good
  // block arrived; the old copy stays otherwise.
  int16_t ReadBlock6();
  // Word i (0..63) of the stored settings block.
  int16_t Block6Word(int index) const;
  // How many good settings blocks have been read since the start.
  uint32_t SettingsBlockReads() const { return settings_block_reads_; }

  // Asks for the parameter block (command 3), stores it in the parameter file
  // and confirms with command 4. 1 on success; nothing is stored otherwise.
  int16_t UploadParameters();

  // Whether the unit still owes an answer to the last frame sent. Cleared when
  // an acknowledgement or a requested block has been taken up whole, so the
  // poll knows it may speak again at once instead of waiting for a silence.
  bool AnswerOutstanding() const { return answer_outstanding_; }
  // Marks a block reply as taken up whole.
  void AnswerTakenUp() { answer_outstanding_ = false; }

 private:
  bool ReplyIs(uint8_t type) const;

  SerialLink& serial_;
  std::function<uint8_t()> poll_page_;
  BlockFrame transmit_block_{};
  bool answer_outstanding_ = false;
  std::array<uint8_t, protocol::kBlockDataSize> settings_block_{};
  uint32_t settings_block_reads_ = 0;
};

// Word i (0..63) of the console's stored settings block, and how many good
// settings blocks it has read since the start. A screen that notes the count
// when it asks knows whether the block it shows came in answer to its own
// request or is an older copy (or the start's zeros).
int16_t Block6Word(int index);
uint32_t SettingsBlockReads();

}  // namespace unit_link
