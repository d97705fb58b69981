// A whole reply to a status poll, taken by the poll's reply step as a turn of
// the poll takes it: the bytes go through the real receiver, then the step
// checks the reply, takes the status block, runs the steps of the page asked
// for (0, 1 or 2) and builds the status line of the screen that is current,
// any of the console's screens. The link is switched off, so the frames the
// step sends next go nowhere and nothing waits for their answers.
//
// The input: the page asked for, the current screen (one past the last: none
// yet), a byte of switches (bit 0 the checksum made right, bit 1 the header
// made that of the page, bit 2 the protocol version made the console's, bit 3
// the weighing log on, bit 4 pounds, bit 5 flash-only machine data, bit 6
// the -l switch, bit 7 an accumulation program), the number of lanes, a byte
// of the line and the bucket screens (bit 0 the line falls silent before the
// turn looks, bits 1 to 4 the selected bucket less one, bit 5 the test value
// is a weight), then the bytes of the reply. The screens' presenters are
// registered as at start-up, and the calibration and test screens for their
// bucket values, as they register when they open.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/console_files.h"
#include "formats/switches.h"
#include "fuzz_support.h"
#include "link/bucket_screen_values.h"
#include "link/console_link.h"
#include "link/frames.h"
#include "link/link_statistics.h"
#include "link/reply_receiver.h"
#include "link/status_block.h"
#include "link/status_poll.h"
#include "link/weighing_log.h"
#include "screens/bucket_screen_presenter.h"
#include "screens/calibration_screen.h"
#include "screens/main_screen.h"
#include "screens/status_line_presenter.h"
#include "screens/test_screen.h"
#include "service/info_window.h"
#include "service/machine_config.h"
#include "ui/screen_object.h"

namespace {

void MakeWeighingLog() {
  // The first opening makes the log and stops, asking for a restart; the
  // second keeps it open for page 2's records.
  fuzz_support::RunUntilErrorStop(unit_link::OpenWeighingLog);
  fuzz_support::RunUntilErrorStop(unit_link::OpenWeighingLog);
}

void RegisterPresenters() {
  screens::RegisterMainScreenPresenter();
  service::RegisterInfoWindowPresenter();
  screens::RegisterBucketScreenPresenter();
  screens::RegisterStatusLinePresenter();
  screens::RegisterBucketScreen(screens::CalibrationTable(), unit_link::BucketValueView::ConverterCounts);
  screens::RegisterBucketScreen(screens::TestTable(), unit_link::BucketValueView::Weights);
}

void MakeReplyFit(std::vector<uint8_t>& reply, uint8_t switches, int page) {
  if (reply.size() < protocol::kBlockFrameSize) return;
  if ((switches & 2) != 0) {
    reply[0] = protocol::kBlockStart;
    reply[1] = protocol::kBlockStatus;
    reply[2] = 0;
    reply[3] = static_cast<uint8_t>(page);
  }
  if ((switches & 4) != 0) {
    const std::size_t version = protocol::kBlockDataOffset + protocol::status::kVersionWord;
    reply[version] = 0;
    reply[version + 1] = protocol::kProtocolVersion;
  }
  if ((switches & 1) != 0) {
    const uint16_t sum = unit_link::BlockChecksum(reply);
    reply[protocol::kBlockChecksumOffset] = static_cast<uint8_t>(sum >> 8);
    reply[protocol::kBlockChecksumOffset + 1] = static_cast<uint8_t>(sum & 0xFF);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::StartConsoleEnvironment();
  fuzz_support::StartGraphics();
  MakeWeighingLog();
  RegisterPresenters();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InWorkingDirectory in_vxwork;
  fuzz_support::InputReader input(data, size);
  const int page = input.Byte() % 3;
  const auto screens = fuzz_support::ConsoleScreens();
  const std::size_t screen = input.Byte() % (screens.size() + 1);
  const uint8_t switches = input.Byte();
  const auto lanes = static_cast<int8_t>(input.Byte());
  const uint8_t line_and_buckets = input.Byte();
  const bool silence = (line_and_buckets & 1) != 0;
  const auto rest = input.Rest();
  std::vector<uint8_t> reply(rest.begin(), rest.end());
  MakeReplyFit(reply, switches, page);

  auto& config = formats::machine_config;
  config = formats::MachineConfig{};
  config.McBakLog = (switches >> 3) & 1;
  config.Lbs = (switches >> 4) & 1;
  config.FlashOnly = (switches >> 5) & 1;
  config.Banen = lanes;
  formats::switches.LinkEnabled = 0;
  formats::switches.LoggingSwitch = (switches >> 6) & 1;
  formats::switches.DisplayReady = 1;
  formats::save_record = formats::SaveRecord{};
  ui::SetWeightsInGrams((switches & 0x80) == 0);
  // A fresh link whose last poll request asked for the page.
  unit_link::ResetConsoleLink();
  unit_link::Link& link = unit_link::ConsoleLink();
  link.poll.PollRequestSent(static_cast<int16_t>(page));
  unit_link::StatusBlock().fill(0);
  screens::SelectBucket(((line_and_buckets >> 1) & 0x0F) + 1);
  screens::SetTestValueIsWeight(((line_and_buckets >> 5) & 1) != 0);
  ui::SetCurrentTable(screen < screens.size() ? &screens[screen]() : nullptr);

  // The bytes arrive at the line's pace; the turn looks when the last is in,
  // or once the line has been silent long enough to end the reply.
  unit_link::LinkCounters receiver_counters;
  unit_link::ReplyReceiver receiver(receiver_counters);
  int64_t now_ms = 1'000'000;
  receiver.Reset(now_ms);
  for (const uint8_t byte : reply) receiver.Receive(byte, ++now_ms);
  receiver.Tick(now_ms);
  if (silence) receiver.Tick(now_ms + 2000);

  fuzz_support::RunUntilErrorStop([&] {
    const std::span<const uint8_t> buffer(receiver.buffer(), protocol::kReplyBufferSize);
    link.poll.HandleReply(unit_link::ReceivedReply{receiver.state(), receiver.count(), buffer});
  });
  return 0;
}
