// The command queue and the value writes against a scripted unit on a clock
// moved by hand: commands outlive lost answers but not a unit that stays
// silent for the link-down limit, and an acknowledgement counts only for
// the write it answers.
#include "link/command_queue.h"

#include <gtest/gtest.h>

#include <optional>

#include "scripted_unit.h"

namespace unit_link {
namespace {

using testing_unit::Bytes;
using testing_unit::ScriptedLink;
using testing_unit::StatusReply;

constexpr int64_t kSilenceMs = 1154;

Bytes FrameOf(uint8_t a, uint8_t b, uint8_t c, uint16_t d) {
  const CommandFrame frame = BuildCommandFrame(a, b, c, d);
  return Bytes(frame.begin(), frame.end());
}

// A unit that answers polls with the page asked for and every other
// command with the page last asked for, and is silent while `silent` says so.
struct AnsweringUnit {
  explicit AnsweringUnit(ScriptedLink& line) : line_(line) {
    line.unit.answer = [this](const Bytes& frame) { return Answer(frame); };
  }
  Bytes Answer(const Bytes& frame) {
    if (silent_from && line_.unit.NowMs() >= *silent_from && line_.unit.NowMs() < silent_until) return {};
    if (frame[1] == protocol::kCmdPoll) page = frame[2];
    return StatusReply(page);
  }
  // Silent from now for `ms` (for good without).
  void FallSilent(int64_t ms = INT64_MAX / 2) {
    silent_from = line_.unit.NowMs();
    silent_until = line_.unit.NowMs() + ms;
  }

  ScriptedLink& line_;
  std::optional<int64_t> silent_from;
  int64_t silent_until = 0;
  int page = 0;
};

TEST(CommandQueueScripted, ACommandIsRefusedAtOnceWhenTheLinkHasBeenDownForTheLimit) {
  ScriptedLink line;
  AnsweringUnit unit(line);
  unit.FallSilent();
  EXPECT_FALSE(line.TurnUntil([] { return false; }, kLinkDownLimitMs + 500));
  ASSERT_EQ(line.link.poll.state().link_down, 1);
  const int64_t asked_ms = line.unit.NowMs();
  EXPECT_EQ(line.link.queue.QueueCommand(7, 8), 0);
  EXPECT_EQ(line.unit.NowMs(), asked_ms);  // no wait at all
  EXPECT_TRUE(line.unit.Commands(7).empty());
  EXPECT_EQ(line.link.queue.slot().pending, 0);
  EXPECT_EQ(line.wait.holds(), 0);
}

// Before the first good reply the link counts as down, but not yet for
// long: a command given then waits for the unit.
TEST(CommandQueueScripted, ACommandQueuedBeforeTheFirstReplyGoesOutWhenTheUnitAnswers) {
  ScriptedLink line;
  AnsweringUnit unit(line);
  ASSERT_EQ(line.link.poll.state().link_down, 1);
  EXPECT_EQ(line.link.queue.QueueCommand(7, 8), 1);
  EXPECT_EQ(line.unit.Commands(7, 8).size(), 1u);
  EXPECT_EQ(line.link.queue.slot().pending, 0);
}

// Lost answers while the command waits are a noisy line: it goes out once
// the unit answers again, within the limit. A unit that stays silent ends
// the wait after the limit, not at the first lost answer and not never.
TEST(CommandQueueScripted, ACommandWaitsThroughLostAnswersButNotPastTheLimit) {
  ScriptedLink line;
  AnsweringUnit unit(line);
  ASSERT_TRUE(line.TurnUntilUp());
  unit.FallSilent(2500);
  const int64_t back_ms = line.unit.NowMs() + 2500;
  EXPECT_EQ(line.link.queue.QueueCommand(7, 5), 1);
  const auto sent = line.unit.Commands(7, 5);
  ASSERT_FALSE(sent.empty());
  EXPECT_GE(sent.back().at_ms, back_ms);
  EXPECT_GE(line.link.serial.counters().time, 2);  // it waited through two silences

  ASSERT_TRUE(line.TurnUntilUp());
  unit.FallSilent();
  const int64_t start_ms = line.unit.NowMs();
  EXPECT_EQ(line.link.queue.QueueClear(9, 4), 0);
  const int64_t took_ms = line.unit.NowMs() - start_ms;
  // The command's own two tries end in silences before the link counts as
  // down; the limit runs from there.
  EXPECT_GE(took_ms, kLinkDownLimitMs + 2 * kSilenceMs);
  EXPECT_LT(took_ms, kLinkDownLimitMs + 3 * kSilenceMs);
  EXPECT_EQ(line.link.queue.slot().pending, 0);
  EXPECT_EQ(line.wait.holds(), 0);
}

// A unit that executes value writes and keeps byte 23 of its status block
// set to the last write command it executed, as the real unit does for a
// while. It answers a write with a status block, or with the acknowledgement
// byte alone; a write frame it is told to lose never reaches it.
struct WritingUnit {
  WritingUnit(ScriptedLink& line, bool answers_with_ack_byte) : ack_byte_only(answers_with_ack_byte) {
    line.unit.answer = [this](const Bytes& frame) { return Answer(frame); };
  }
  Bytes Answer(const Bytes& frame) {
    const uint8_t a = frame[1];
    if (a == protocol::kCmdPoll) {
      page = frame[2];
      return StatusReply(page, executed_command);
    }
    if (a != protocol::kCmdWriteValue && a != protocol::kCmdWriteConfig) return StatusReply(page, executed_command);
    if (writes_to_lose > 0) {
      --writes_to_lose;
      return {};
    }
    executed.push_back(frame);
    executed_command = a;
    if (ack_byte_only) return {protocol::kAck};
    return StatusReply(page, executed_command);
  }

  bool ack_byte_only;
  int writes_to_lose = 0;
  int page = 0;
  uint8_t executed_command = 0;
  std::vector<Bytes> executed;
};

class ValueWritesScripted : public testing::TestWithParam<bool> {};

// The answer to the second write is lost; the polls after it still show the
// first write's acknowledgement. That must not count for the second write:
// it goes out again and is executed before the write reports success.
TEST_P(ValueWritesScripted, ALateAcknowledgementNeverStandsInForTheNextWrite) {
  ScriptedLink line;
  WritingUnit unit(line, GetParam());
  ASSERT_TRUE(line.TurnUntilUp());
  ASSERT_EQ(line.link.queue.WriteConfigValue(17, 7000), 1);
  ASSERT_EQ(unit.executed, (std::vector<Bytes>{FrameOf(18, 17, 0, 7000)}));

  unit.writes_to_lose = 1;
  EXPECT_EQ(line.link.queue.WriteConfigValue(18, 250), 1);
  EXPECT_EQ(line.unit.Commands(protocol::kCmdWriteConfig, 18).size(), 2u);  // sent again after the loss
  EXPECT_EQ(unit.executed, (std::vector<Bytes>{FrameOf(18, 17, 0, 7000), FrameOf(18, 18, 0, 250)}));
  EXPECT_EQ(line.link.serial.counters().time, 1);
  EXPECT_EQ(line.link.poll.status().Byte(protocol::status::kAckByte), 0);  // used up
  EXPECT_EQ(line.wait.holds(), 0);
}

// A write to a unit that stays silent ends unwritten after the limit.
TEST_P(ValueWritesScripted, AWriteToASilentUnitEndsUnwrittenAfterTheLimit) {
  ScriptedLink line;
  WritingUnit unit(line, GetParam());
  ASSERT_TRUE(line.TurnUntilUp());
  line.unit.answer = [](const Bytes&) { return Bytes{}; };
  const int64_t start_ms = line.unit.NowMs();
  EXPECT_EQ(line.link.queue.WriteUnitValue(1, 300), 0);
  const int64_t took_ms = line.unit.NowMs() - start_ms;
  EXPECT_GE(took_ms, kLinkDownLimitMs);
  EXPECT_LT(took_ms, kLinkDownLimitMs + 2 * kSilenceMs);
  EXPECT_EQ(line.link.queue.slot().pending, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ValueWritesScripted, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "AckByte" : "StatusBlock");
                         });

}  // namespace
}  // namespace unit_link
