#include "link/link_transfer.h"

#include <algorithm>
#include <array>

#include "formats/byte_order.h"
#include "formats/console_files.h"
#include "formats/switches.h"
#include "link/serial_link.h"
#include "link/status_poll.h"
#include "platform/clock.h"

namespace unit_link {
namespace {

BlockFrame transmit_block{};
bool answer_outstanding = false;
std::array<uint8_t, protocol::kBlockDataSize> settings_block{};
uint32_t settings_block_reads = 0;

bool LinkEnabled() { return formats::switches.LinkEnabled != 0; }

bool ReplyIs(uint8_t type) {
  const uint8_t* reply = SerialReceiveBuffer();
  return ReplyChecksumOk() && reply[0] == protocol::kBlockStart && reply[1] == type && reply[3] == 0;
}

}  // namespace

BlockFrame& TransmitBlock() { return transmit_block; }

bool WaitForBlockReply() {
  const int64_t give_up_ms = platform::MonotonicMs() + kBlockReplyLimitMs;
  const auto whole = [] { return SerialReceivedCount() >= static_cast<int16_t>(protocol::kBlockFrameSize); };
  if (!WaitForReply([&] { return whole() || platform::MonotonicMs() >= give_up_ms; })) return false;
  if (whole()) return true;
  SerialGiveUpReply();
  return false;
}

bool AnswerOutstanding() { return answer_outstanding; }
void AnswerTakenUp() { answer_outstanding = false; }

void SendCommandFrame(uint8_t a, uint8_t b, uint8_t c, uint16_t d) {
  if (!LinkEnabled()) return;
  if (a == protocol::kCmdPoll) {
    poll_state.page_requested = PageOfNextPoll();
    b = static_cast<uint8_t>(poll_state.page_requested);
  }
  SerialResetReceiver();
  answer_outstanding = a != protocol::kCmdParametersStored;  // 4 is never answered
  const CommandFrame frame = BuildCommandFrame(a, b, c, d);
  SerialSendBytes(frame);
}

FirstByte ClassifyFirstByte(int16_t rx_state, int16_t count, uint8_t first_byte) {
  if (rx_state != RX_WAITING) return FirstByte::Failed;
  if (count == 0) return FirstByte::Waiting;
  if (first_byte == protocol::kBlockStart) return FirstByte::BlockReply;
  if (first_byte == protocol::kAck) return FirstByte::Acknowledged;
  return FirstByte::Failed;
}

int16_t SendCommandWithRetry(uint8_t a, uint8_t b, uint8_t c, uint16_t d, int16_t tries) {
  if (!LinkEnabled()) return 0;
  for (;;) {
    SendCommandFrame(a, b, c, d);
    WaitForReply([] { return SerialReceivedCount() > 0; });
    switch (ClassifyFirstByte(SerialRxState(), SerialReceivedCount(), SerialReceiveBuffer()[0])) {
      case FirstByte::BlockReply:
        return 1;  // the rest of the block keeps arriving for the next poll turn
      case FirstByte::Acknowledged:
        SerialResetReceiver();
        answer_outstanding = false;
        return 1;
      case FirstByte::Waiting:
      case FirstByte::Failed:
        break;
    }
    if (--tries <= 0) return 0;
    SerialResync();
  }
}

void SendBlockFrame(uint8_t type, uint16_t number) {
  if (!LinkEnabled()) return;
  CompleteBlockFrame(transmit_block, type, number);
  answer_outstanding = true;
  SerialSendBytes(std::span<const uint8_t>(transmit_block.data(), protocol::kBlockFrameSize - 1));
  SerialResetReceiver();
  SerialSendBytes(std::span<const uint8_t>(transmit_block.data() + protocol::kBlockFrameSize - 1, 1));
}

int16_t ReplyChecksumOk() {
  return BlockChecksumOk(std::span<const uint8_t>(SerialReceiveBuffer(), protocol::kBlockFrameSize)) ? 1 : 0;
}

int16_t ReadBlock6() {
  SendCommandFrame(protocol::kCmdReadSettings, 0, 0, 0);
  if (!LinkEnabled() || !WaitForBlockReply()) return 0;
  if (!ReplyIs(protocol::kBlockSettings)) return 0;
  std::copy_n(SerialReceiveBuffer() + protocol::kBlockDataOffset, protocol::kBlockDataSize, settings_block.begin());
  ++settings_block_reads;
  answer_outstanding = false;
  return 1;
}

int16_t Block6Word(int index) {
  if (index < 0 || index >= 64) return 0;
  return bytes::read_i16_be(settings_block.data() + 2 * index);
}

uint32_t SettingsBlockReads() { return settings_block_reads; }

int16_t UploadParameters() {
  SendCommandFrame(protocol::kCmdReadParameters, 0, 0, 0);
  if (!LinkEnabled() || !WaitForBlockReply()) return 0;
  if (!ReplyIs(protocol::kBlockParameters)) return 0;
  std::copy_n(SerialReceiveBuffer() + protocol::kBlockDataOffset, protocol::kBlockDataSize,
              formats::parameter_file.block.begin());
  SendCommandFrame(protocol::kCmdParametersStored, 0, 0, 0);
  formats::parameter_file.valid = 1;
  formats::WriteParameterFile();
  return 1;
}

}  // namespace unit_link
