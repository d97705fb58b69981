/*
 * Drives frame exchanges with the unit over SerialLink: sending commands and block frames, waiting
 * for block replies, and storing the settings and parameter blocks. SendCommandFrame resets the
 * receiver before each frame so the answer starts at the buffer's start. answer_outstanding_
 * records whether the unit still owes an answer; an acknowledgement or a block taken up whole
 * clears it. ReadBlock6 and UploadParameters each send a request, wait for a whole block, check
 * its checksum and type, and copy its 128 data bytes out.
 */
#include "link/link_transfer.h"

#include <algorithm>

#include "formats/byte_order.h"
#include "formats/console_files.h"
#include "formats/switches.h"
#include "link/console_link.h"

namespace unit_link {
namespace {

bool LinkEnabled() { return formats::switches.LinkEnabled != 0; }

}  // namespace

bool LinkTransfer::ReplyIs(uint8_t type) const {
  const uint8_t* reply = serial_.ReceiveBuffer();
  // Byte 3, the low byte of the block number, must also be zero.
  return ReplyChecksumOk() && reply[0] == protocol::kBlockStart && reply[1] == type && reply[3] == 0;
}

bool LinkTransfer::WaitForBlockReply() {
  LinkPort& port = serial_.port();
  const int64_t give_up_ms = port.NowMs() + kBlockReplyLimitMs;
  const auto whole = [this] { return serial_.ReceivedCount() >= static_cast<int16_t>(protocol::kBlockFrameSize); };
  if (!serial_.WaitForReply([&] { return whole() || port.NowMs() >= give_up_ms; })) return false;
  // If the deadline rather than a whole block ended the wait, the partial reply is given up, as a
  // silence would end it.
  if (whole()) return true;
  serial_.GiveUpReply();
  return false;
}

void LinkTransfer::SendCommandFrame(uint8_t a, uint8_t b, uint8_t c, uint16_t d) {
  if (!LinkEnabled()) return;
  if (a == protocol::kCmdPoll && poll_page_) b = poll_page_();
  serial_.ResetReceiver();
  // Every other command leaves the unit owing an answer until it is taken up.
  answer_outstanding_ = a != protocol::kCmdParametersStored;  // 4 is never answered
  const CommandFrame frame = BuildCommandFrame(a, b, c, d);
  serial_.SendBytes(frame);
}

FirstByte ClassifyFirstByte(int16_t rx_state, int16_t count, uint8_t first_byte) {
  if (rx_state != RX_WAITING) return FirstByte::Failed;
  if (count == 0) return FirstByte::Waiting;
  if (first_byte == protocol::kBlockStart) return FirstByte::BlockReply;
  if (first_byte == protocol::kAck) return FirstByte::Acknowledged;
  return FirstByte::Failed;
}

int16_t LinkTransfer::SendCommandWithRetry(uint8_t a, uint8_t b, uint8_t c, uint16_t d, int16_t tries) {
  if (!LinkEnabled()) return 0;
  for (;;) {
    SendCommandFrame(a, b, c, d);
    serial_.WaitForReply([this] { return serial_.ReceivedCount() > 0; });
    switch (ClassifyFirstByte(serial_.ReceiveState(), serial_.ReceivedCount(), serial_.ReceiveBuffer()[0])) {
      case FirstByte::BlockReply:
        return 1;  // the rest of the block keeps arriving for the next poll turn
      case FirstByte::Acknowledged:
        serial_.ResetReceiver();
        answer_outstanding_ = false;
        return 1;
      case FirstByte::Waiting:
      case FirstByte::Failed:
        break;
    }
    // Each failed send uses one try, and tries of 0 still sends once. For example, tries 3 means
    // three sends with two resynchronisations between them, then 0.
    if (--tries <= 0) return 0;
    serial_.Resync();
  }
}

void LinkTransfer::SendBlockFrame(uint8_t type, uint16_t number) {
  if (!LinkEnabled()) return;
  CompleteBlockFrame(transmit_block_, type, number);
  answer_outstanding_ = true;
  // Every byte but the last goes out first, so the receiver is cleared before the unit can have
  // the whole frame to answer.
  serial_.SendBytes(std::span<const uint8_t>(transmit_block_.data(), protocol::kBlockFrameSize - 1));
  serial_.ResetReceiver();
  serial_.SendBytes(std::span<const uint8_t>(transmit_block_.data() + protocol::kBlockFrameSize - 1, 1));
}

int16_t LinkTransfer::ReplyChecksumOk() const {
  return BlockChecksumOk(std::span<const uint8_t>(serial_.ReceiveBuffer(), protocol::kBlockFrameSize)) ? 1 : 0;
}

int16_t LinkTransfer::ReadBlock6() {
  SendCommandFrame(protocol::kCmdReadSettings, 0, 0, 0);
  if (!LinkEnabled() || !WaitForBlockReply()) return 0;
  if (!ReplyIs(protocol::kBlockSettings)) return 0;
  std::copy_n(serial_.ReceiveBuffer() + protocol::kBlockDataOffset, protocol::kBlockDataSize,
              settings_block_.begin());
  // The count rises only for a block whose checksum and type were right.
  ++settings_block_reads_;
  answer_outstanding_ = false;
  return 1;
}

int16_t LinkTransfer::Block6Word(int index) const {
  // An out-of-range index yields 0 instead of reading past the 128 stored bytes; index 63 reads
  // bytes 126 and 127.
  if (index < 0 || index >= 64) return 0;
  return bytes::read_i16_be(settings_block_.data() + 2 * index);
}

int16_t LinkTransfer::UploadParameters() {
  SendCommandFrame(protocol::kCmdReadParameters, 0, 0, 0);
  if (!LinkEnabled() || !WaitForBlockReply()) return 0;
  if (!ReplyIs(protocol::kBlockParameters)) return 0;
  std::copy_n(serial_.ReceiveBuffer() + protocol::kBlockDataOffset, protocol::kBlockDataSize,
              formats::parameter_file.block.begin());
  // The confirmation is not waited for, since SendCommandFrame marks command 4 as owing no answer;
  // the file is written after it.
  SendCommandFrame(protocol::kCmdParametersStored, 0, 0, 0);
  formats::parameter_file.valid = 1;
  formats::WriteParameterFile();
  return 1;
}

// These free functions reach the transfer of the console's link.
int16_t Block6Word(int index) { return ConsoleLink().transfer.Block6Word(index); }
uint32_t SettingsBlockReads() { return ConsoleLink().transfer.SettingsBlockReads(); }

}  // namespace unit_link
