// The console's link layer, in this process, against the real simulated
// weighing unit on a pseudo-terminal: what goes on the line, retries and
// resynchronisation, the receive states, the queue and the poll engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "formats/switches.h"
#include "link/command_queue.h"
#include "link/console_link.h"
#include "link/link_statistics.h"
#include "link/link_transfer.h"
#include "link/live_values.h"
#include "link/serial_link.h"
#include "link/status_block.h"
#include "link/status_poll.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "support/processes.h"
#include "support/test_support.h"
#include "service/derived_values.h"
#include "service/machine_config.h"
#include "service/machine_config_send.h"
#include "ui/keyboard.h"

namespace unit_link {
namespace {

using test_support::Simulator;
using test_support::TempDir;
using test_support::WaitUntil;

// The console's link, as the screens and the key wait use it.
const PollState& PollNow() { return ConsoleLink().poll.state(); }
CommandSlot& Slot() { return ConsoleLink().queue.slot(); }
const LinkCounters& Counters() { return ConsoleLink().serial.counters(); }
int16_t SendCommandWithRetry(uint8_t a, uint8_t b, uint8_t c, uint16_t d, int16_t tries) {
  return ConsoleLink().transfer.SendCommandWithRetry(a, b, c, d, tries);
}
bool WaitForBlockReply() { return ConsoleLink().transfer.WaitForBlockReply(); }
void WaitForSerial(int max_ms) { ConsoleLink().serial.WaitForInput(max_ms); }

struct KeyboardStop : std::runtime_error {
  KeyboardStop() : std::runtime_error("break") {}
};

// A keyboard without keys that really waits, so the poll runs in real time.
void UseIdleKeyboard() {
  ui::KeyboardServices services = ui::PlatformKeyboardServices();
  services.key_waiting = [] { return false; };
  services.take_key = []() -> int16_t { return 0; };
  services.discard_typed_keys = [] {};
  services.alt_held = [] { return false; };
  services.pending_break = [] { return platform::BreakKind::None; };
  services.dismiss_person_break = [] {};
  services.break_stop = [] { throw KeyboardStop(); };
  ui::SetKeyboardServices(services);
  ui::ResetKeyboardState();
}

class LinkWithSimulator : public testing::Test {
 protected:
  void Start(const std::vector<std::string>& options = {"--production", "off"}) {
    sim_ = std::make_unique<Simulator>(dir_.path(), options);
    setenv("ZELO_COM1", sim_->link().c_str(), 1);
    formats::switches = formats::Switches{};
    ResetConsoleLink();
    UseIdleKeyboard();
    SerialOpen();
  }
  void TearDown() override {
    ui::SetPollHook(nullptr);
    ui::SetKeyboardServices(ui::PlatformKeyboardServices());
    SerialClose();
    sim_.reset();
  }
  // Runs the poll engine for a while, as the keyboard wait does.
  void Poll(int milliseconds) {
    const int64_t until = platform::MonotonicMs() + milliseconds;
    while (platform::MonotonicMs() < until) {
      PollHook();
      WaitForSerial(5);
    }
  }
  // Polls until the link is up and page 0 is being polled.
  void PollUntilLive() {
    StartStatusPolling();
    RequestStatusPage(0);
    const int64_t until = platform::MonotonicMs() + 10000;
    while (platform::MonotonicMs() < until && (PollNow().link_down != 0 || PollNow().page_requested != 0)) {
      PollHook();
      WaitForSerial(5);
    }
    ASSERT_EQ(PollNow().link_down, 0);
  }
  // Applies a control line and waits until the engine has seen a few replies.
  void Control(const std::string& line) {
    sim_->Control(line);
    const std::size_t polls = sim_->TraceLines("RX 31 01").size();
    const int64_t until = platform::MonotonicMs() + 10000;
    while (platform::MonotonicMs() < until && sim_->TraceLines("RX 31 01").size() < polls + 3) {
      PollHook();
      WaitForSerial(5);
    }
  }

  TempDir dir_;
  std::unique_ptr<Simulator> sim_;
};

TEST_F(LinkWithSimulator, CommandIsRetriedOnceWithAResyncBetween) {
  Start();
  sim_->Control("silent on");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendCommandWithRetry(7, 5, 0, 0, 2), 0);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(seconds, 2.0);  // two silences of about 1.15 s
  EXPECT_EQ(sim_->TraceLines("RX 31 07 05 00 00 00 3D").size(), 2u);
  const std::string trace = sim_->Trace();
  const auto first = trace.find("RX 31 07 05");
  const auto resync = trace.find("SKIP 78", first);
  EXPECT_NE(resync, std::string::npos);
  EXPECT_LT(resync, trace.find("RX 31 07 05", first + 1));
  EXPECT_EQ(Counters().time, 2);

  sim_->Control("silent off");
  EXPECT_EQ(SendCommandWithRetry(7, 5, 0, 0, 2), 1);  // answered with a status block
}

TEST_F(LinkWithSimulator, AFirstByteThatIsNoAnswerFailsTheTry) {
  Start({"--production", "off", "--corrupt-rate", "1"});
  // Command 9 is answered with the acknowledgement, which the unit now spoils.
  EXPECT_EQ(SendCommandWithRetry(9, 0, 0, 0, 2), 0);
  EXPECT_EQ(sim_->TraceLines("RX 31 09").size(), 2u);
  EXPECT_EQ(Counters().time, 0);  // a byte came each time; no silence was needed
}

TEST_F(LinkWithSimulator, AReplyOneByteShortIsPolledAgainWithoutAnError) {
  Start({"--production", "off", "--short-rate", "1"});
  StartStatusPolling();
  Poll(3000);
  EXPECT_GE(Counters().min1, 1);
  EXPECT_EQ(Counters().time, 0);
  EXPECT_EQ(Counters().chck, 0);
  EXPECT_GE(sim_->TraceLines("SKIP 78").size(), 1u);  // each re-poll starts with a resync
}

// Before the first good reply the link counts as down; a command given then
// waits for the unit instead of being lost at start-up.
TEST_F(LinkWithSimulator, ACommandQueuedBeforeTheFirstReplyGoesOutWhenTheUnitAnswers) {
  Start();
  StartStatusPolling();
  ASSERT_EQ(PollNow().link_down, 1);
  EXPECT_EQ(QueueCommand(7, 8), 1);  // lane A's packed count to zero
  EXPECT_EQ(Slot().pending, 0);
  EXPECT_EQ(sim_->TraceLines("RX 31 07 08").size(), 1u);
}

// A unit that has been silent for longer than lost replies explain: a
// command is refused at once, and nothing goes out.
TEST_F(LinkWithSimulator, QueueRefusesAtOnceWhenTheLinkHasBeenDownForTheLimit) {
  Start();
  sim_->Control("silent on");
  StartStatusPolling();
  Poll(static_cast<int>(kLinkDownLimitMs) + 500);
  ASSERT_EQ(PollNow().link_down, 1);
  EXPECT_EQ(QueueCommand(7, 8), 0);
  EXPECT_EQ(Slot().pending, 0);
  EXPECT_TRUE(sim_->TraceLines("RX 31 07").empty());
}

// Once queued, a command outlives replies that are lost while it waits: the
// poll sends it when the unit answers again. A unit that stays silent for
// the limit is no noisy line, and the command is given up then, not never.
TEST_F(LinkWithSimulator, AQueuedCommandOutlivesLostRepliesButNotASilentUnit) {
  Start();
  PollUntilLive();
  sim_->Control("silent on");
  std::thread wake([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    sim_->Control("silent off");
  });
  EXPECT_EQ(QueueCommand(7, 5), 1);
  wake.join();
  const std::string trace = sim_->Trace();
  const auto woken = trace.find("CONTROL silent off");
  ASSERT_NE(woken, std::string::npos);
  EXPECT_NE(trace.find("RX 31 07 05 00 00 00 3D", woken), std::string::npos) << trace;
  EXPECT_GE(Counters().time, 2);  // it waited through two silences

  Poll(500);
  ASSERT_EQ(PollNow().link_down, 0);
  sim_->Control("silent on");
  const int64_t start = platform::MonotonicMs();
  EXPECT_EQ(QueueClear(9, 4), 0);
  const int64_t took_ms = platform::MonotonicMs() - start;
  EXPECT_GE(took_ms, kLinkDownLimitMs);
  EXPECT_LT(took_ms, kLinkDownLimitMs + 10000);  // only a hang would take longer
  EXPECT_EQ(Slot().pending, 0);
}

TEST_F(LinkWithSimulator, QueuedCommandsGoOutAndAcknowledgedOnesDoNotStopThePoll) {
  Start();
  PollUntilLive();
  EXPECT_EQ(QueueCommand(7, 5), 1);
  EXPECT_EQ(QueueClear(9, 4), 1);
  EXPECT_EQ(sim_->TraceLines("RX 31 07 05 00 00 00 3D").size(), 1u);
  EXPECT_EQ(sim_->TraceLines("RX 31 0E 09 04 00 00 4C").size(), 1u);

  // Command 9 is answered with the single acknowledgement byte: the engine
  // polls again at once instead of waiting for a silence and reporting an
  // error that is none.
  sim_->Control("silent off");
  Slot().kind = QueueKind::Command;
  Slot().a = 9;
  Slot().b = 0;
  EXPECT_EQ(WaitCommandSent(), 1);
  Poll(1500);
  EXPECT_EQ(Counters().time, 0);
  EXPECT_EQ(PollNow().link_down, 0);
}

TEST_F(LinkWithSimulator, ConfigurationWordsAreWrittenAndAcknowledged) {
  Start();
  PollUntilLive();
  WriteConfigLong(22, 70000);
  EXPECT_EQ(sim_->TraceLines("RX 31 12 16 00 00 01 5A").size(), 1u);  // index 22: 1
  EXPECT_EQ(sim_->TraceLines("RX 31 12 17 00 11 70 DB").size(), 1u);  // index 23: 4464
  EXPECT_EQ(StatusByte(protocol::status::kAckByte), 0);  // the acknowledgement was used up
  WriteConfigFlag(45, 1);
  EXPECT_EQ(sim_->TraceLines("RX 31 12 2D 00 FF FF 6E").size(), 1u);
}

TEST_F(LinkWithSimulator, MachineConfigurationGoesOutWordByWordInItsOrder) {
  Start();
  PollUntilLive();
  formats::MachineConfig config;
  config.MachNr = 1234;
  config.LowLevel = 33;
  service::ComputeDerivedValues(config);
  formats::machine_config = config;
  service::SendMachineConfig();

  std::vector<std::string> expected;
  for (const service::MachineWord& word : service::MachineWordsOf(config)) {
    const CommandFrame frame = BuildCommandFrame(18, word.index, 0, word.value);
    char line[32];
    std::snprintf(line, sizeof line, "RX %02X %02X %02X %02X %02X %02X %02X", frame[0], frame[1], frame[2],
                  frame[3], frame[4], frame[5], frame[6]);
    expected.push_back(line);
  }
  ASSERT_EQ(expected.size(), 41u);
  EXPECT_EQ(sim_->TraceLines("RX 31 12"), expected);
  EXPECT_NE(std::find(expected.begin(), expected.end(), "RX 31 12 09 00 80 E8 B4"), expected.end());
  formats::machine_config = formats::MachineConfig{};
}

// The trace line of a machine word as the unit receives it (command 18).
std::string MachineWordLine(const service::MachineWord& word) {
  const CommandFrame frame = BuildCommandFrame(18, word.index, 0, word.value);
  char line[32];
  std::snprintf(line, sizeof line, "RX %02X %02X %02X %02X %02X %02X %02X", frame[0], frame[1], frame[2], frame[3],
                frame[4], frame[5], frame[6]);
  return line;
}

// Whether a trace line is a status block that the unit sent intact (no fault
// announced just before it) with byte 23 showing an executed machine word.
bool IntactWordAcknowledgement(const std::vector<std::string>& lines, std::size_t i) {
  if (lines[i].rfind("TX 32 03", 0) != 0) return false;
  if (i > 0 && lines[i - 1].rfind("FAULT", 0) == 0) return false;
  std::istringstream in(lines[i].substr(3));
  std::vector<unsigned> bytes;
  for (std::string hex; in >> hex;) bytes.push_back(static_cast<unsigned>(std::stoul(hex, nullptr, 16)));
  return bytes.size() == protocol::kBlockFrameSize &&
         bytes[protocol::kBlockDataOffset + protocol::status::kAckByte] == protocol::kCmdWriteConfig;
}

struct WordRuns {
  std::vector<std::string> words;  // the machine words received, repeats of one word folded
  std::vector<std::string> unconfirmed;  // words the console went past without an intact acknowledgement
};

// Folds the machine words in the trace into runs of one word (a write the
// console sent again because the answer was lost) and checks that between
// the last frame of each run and the first of the next the unit sent an
// intact status block with byte 23 set: the console only went on once the
// word had been executed. With acknowledgement bytes that block is the
// answer to the poll right after the 0xA5.
WordRuns FoldWordRuns(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  WordRuns runs;
  std::size_t last_of_run = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("RX 31 12", 0) != 0) continue;
    if (!runs.words.empty() && lines[i] == runs.words.back()) {
      last_of_run = i;
      continue;
    }
    if (!runs.words.empty()) {
      bool confirmed = false;
      for (std::size_t k = last_of_run + 1; k < i && !confirmed; ++k) confirmed = IntactWordAcknowledgement(lines, k);
      if (!confirmed) runs.unconfirmed.push_back(runs.words.back());
    }
    runs.words.push_back(lines[i]);
    last_of_run = i;
  }
  return runs;
}

struct FaultyLineCase {
  const char* write_ack;
  int seed;
  friend std::ostream& operator<<(std::ostream& out, const FaultyLineCase& c) {
    return out << "--write-ack " << c.write_ack << " --seed " << c.seed;
  }
};

class MachineConfigOverAFaultyLine : public LinkWithSimulator,
                                     public testing::WithParamInterface<FaultyLineCase> {};

// One lost or spoiled answer never loses a word: every word of the
// configuration reaches the unit in its order, and the console goes on to
// the next only after the unit executed it, whether the unit answers a write
// with a status block or with the acknowledgement byte.
TEST_P(MachineConfigOverAFaultyLine, EveryWordReachesTheUnitInOrderAndExecuted) {
  Start({"--production", "off", "--baud-pace", "--drop-rate", "0.05", "--corrupt-rate", "0.05", "--seed",
         std::to_string(GetParam().seed), "--write-ack", GetParam().write_ack});
  PollUntilLive();
  formats::MachineConfig config;
  config.MachNr = 1234;
  config.LowLevel = 33;
  service::ComputeDerivedValues(config);
  formats::machine_config = config;
  EXPECT_EQ(service::SendMachineConfig(), 1);
  Poll(300);  // the answer to the last word is in the trace

  std::vector<std::string> expected;
  for (const service::MachineWord& word : service::MachineWordsOf(config)) expected.push_back(MachineWordLine(word));
  const std::string trace = sim_->Trace();
  const WordRuns runs = FoldWordRuns(trace);
  EXPECT_EQ(runs.words, expected);
  EXPECT_TRUE(runs.unconfirmed.empty()) << runs.unconfirmed.front();
  const std::string report = sim_->Stop();
  EXPECT_EQ(report.find("drop=0 corrupt=0"), std::string::npos) << "the line had no faults: " << report;
  formats::machine_config = formats::MachineConfig{};
}

INSTANTIATE_TEST_SUITE_P(Seeds, MachineConfigOverAFaultyLine,
                         testing::Values(FaultyLineCase{"status", 3}, FaultyLineCase{"status", 11},
                                         FaultyLineCase{"byte", 5}, FaultyLineCase{"byte", 17}),
                         [](const testing::TestParamInfo<FaultyLineCase>& info) {
                           return std::string(info.param.write_ack) + "_seed_" + std::to_string(info.param.seed);
                         });

class ValueWriteAnswers : public LinkWithSimulator, public testing::WithParamInterface<const char*> {};

// The unit keeps byte 23 set through polls. When the answer to a write is
// lost, a later poll still shows the acknowledgement of the write before it;
// that must not count, or the word would never be written.
TEST_P(ValueWriteAnswers, ALateAcknowledgementNeverStandsInForTheNextWrite) {
  Start({"--production", "off", "--write-ack", GetParam()});
  PollUntilLive();
  ASSERT_EQ(WriteConfigValue(17, 7000), 1);
  sim_->Control("silent on");
  std::thread wake([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    sim_->Control("silent off");
  });
  const int16_t written = WriteConfigValue(18, 250);
  wake.join();
  EXPECT_EQ(written, 1);
  const std::string word = MachineWordLine({18, 250});
  const std::string trace = sim_->Trace();
  const auto woken = trace.find("CONTROL silent off");
  ASSERT_NE(woken, std::string::npos);
  EXPECT_NE(trace.find(word, woken), std::string::npos) << "the word was not sent again once the unit answered";
  EXPECT_EQ(StatusByte(protocol::status::kAckByte), 0);
}

// A unit that stays silent ends the write after the link has been down for
// the limit, not at the first lost answer and not never.
TEST_P(ValueWriteAnswers, AWriteToASilentUnitEndsUnwrittenAfterTheLimit) {
  Start({"--production", "off", "--write-ack", GetParam()});
  PollUntilLive();
  sim_->Control("silent on");
  const int64_t start = platform::MonotonicMs();
  EXPECT_EQ(WriteUnitValue(1, 300), 0);
  const int64_t took_ms = platform::MonotonicMs() - start;
  EXPECT_GE(took_ms, kLinkDownLimitMs);
  EXPECT_LT(took_ms, kLinkDownLimitMs + 10000);  // only a hang would take longer
  EXPECT_EQ(Slot().pending, 0);
}

INSTANTIATE_TEST_SUITE_P(Acknowledgements, ValueWriteAnswers, testing::Values("status", "byte"));

TEST_F(LinkWithSimulator, WritesAreRefusedAtOnceWithoutCommunication) {
  Start();
  formats::switches.LinkEnabled = 0;
  EXPECT_EQ(WriteConfigValue(1, 10), 0);
  EXPECT_EQ(WriteConfigLong(22, 70000), 0);
  EXPECT_TRUE(sim_->TraceLines("RX 31 12").empty());
}

TEST_F(LinkWithSimulator, ALongStopsAtItsFirstWordThatWasNotExecuted) {
  Start();
  PollUntilLive();
  sim_->Control("silent on");
  EXPECT_EQ(WriteConfigLong(22, 70000), 0);
  EXPECT_TRUE(sim_->TraceLines("RX 31 12 17").empty());  // index 23 never went
}

// A unit that trickles its bytes is given up after the block limit, as a
// silence would end it, however long it would keep each byte coming.
TEST_F(LinkWithSimulator, ATricklingBlockIsGivenUpAfterTheLimit) {
  Start({"--production", "off", "--trickle-ms", "300"});
  PollUntilLive();
  const int time_before = Counters().time;
  const int64_t start = platform::MonotonicMs();
  EXPECT_EQ(QueueReadBlock6(), 1);  // the request went out; the block did not come whole
  const int64_t took_ms = platform::MonotonicMs() - start;
  EXPECT_LT(took_ms, kBlockReplyLimitMs + 3000);  // the block alone would take 40 s
  EXPECT_EQ(Counters().time, time_before + 1);
  EXPECT_EQ(PollNow().link_down, 1);
}

TEST_F(LinkWithSimulator, SettingsBlockIsReadAndThePollGoesOnAtOnce) {
  Start();
  PollUntilLive();
  sim_->Control("silent off");
  EXPECT_EQ(QueueReadBlock6(), 1);
  EXPECT_GT(Block6Word(3), 0);  // the bucket close time the unit keeps
  Poll(1500);
  EXPECT_EQ(Counters().time, 0);
  EXPECT_EQ(Counters().stat, 0);
}

TEST_F(LinkWithSimulator, OverweightsLandInTheirClasses) {
  Start();
  PollUntilLive();
  ClearOverweightStatistics();
  Control("set-weight 1000");
  const std::pair<int, int> packs[] = {{1000, 0}, {1010, 9}, {1011, 10}, {1300, 23}};
  int count = 0;
  for (const auto& [weight, expected_class] : packs) {
    Control("deliver A " + std::to_string(weight));
    ++count;
    EXPECT_EQ(CurrentOverweightStatistics().counts[static_cast<std::size_t>(expected_class)], 1u) << weight;
  }
  EXPECT_EQ(CurrentOverweightStatistics().total, 4u);
}

// Noise behind a reply spoils the reply after it at most. A command whose
// answer seems to start with a wrong byte (the noise behind the reply before)
// is sent again; the console lets the line fall quiet first, so that it does
// not take the rest of the unit's answer to the first try for the start of
// the answer to the second, and so on, command after command. Every
// resynchronisation (the 'x' the unit skips) is explained by a fault.
TEST_F(LinkWithSimulator, NoiseCostsAtMostTheNextReply) {
  Start({"--production", "off", "--baud-pace", "--noise-rate", "0.3", "--seed", "3"});
  int delivered = 0;
  for (int command = 0; command < 80; ++command) {
    // As the poll does: the block answer is taken whole, the next frame
    // goes out at once.
    if (SendCommandWithRetry(1, 0, 0, 0, 2) != 0 && WaitForBlockReply()) ++delivered;
  }
  const std::string report = sim_->Stop();
  const std::size_t faults = sim_->TraceLines("FAULT ").size();
  std::size_t resyncs = 0;
  for (const std::string& line : sim_->TraceLines("SKIP "))
    for (std::size_t at = line.find(" 78"); at != std::string::npos; at = line.find(" 78", at + 1)) ++resyncs;
  EXPECT_GT(faults, 10u) << report;
  EXPECT_LE(resyncs, faults) << report;
  EXPECT_GT(delivered, 60) << report;
}

TEST_F(LinkWithSimulator, FaultsAreCountedAndQueuedCommandsAreNotLost) {
  Start({"--production", "on", "--drop-rate", "0.01", "--corrupt-rate", "0.01", "--short-rate", "0.01",
         "--seed", "7"});
  PollUntilLive();
  int sent = 0;
  int refused = 0;
  const int64_t until = platform::MonotonicMs() + 20000;
  while (platform::MonotonicMs() < until) {
    (QueueSet(10, 3) != 0 ? sent : refused) += 1;
    Poll(50);
  }
  const std::string report = sim_->Stop();
  // Every command reported as sent reached the unit (retries may repeat it).
  EXPECT_GE(static_cast<int>(sim_->TraceLines("RX 31 0D 0A 03").size()), sent);
  EXPECT_GT(sent, 5);
  const auto number_after = [&report](const std::string& key) {
    const auto at = report.find(key + "=");
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + key.size() + 1);
  };
  // Each dropped reply is one silence, each short reply one min1 (the last
  // fault may still have been waiting for its silence when the unit
  // stopped); every corrupted status reply is a checksum error (a corrupted
  // answer to a command fails that try instead).
  const int silences = number_after("drop") + number_after("short");
  const int counted = Counters().time + Counters().min1;
  EXPECT_TRUE(counted == silences || counted == silences - 1) << counted << " of " << silences;
  EXPECT_GE(Counters().min1, number_after("short") - 1);
  EXPECT_LE(Counters().chck, number_after("corrupt"));
  EXPECT_GT(Counters().chck, 0);
  (void)refused;
}

}  // namespace
}  // namespace unit_link
