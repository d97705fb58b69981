// The status poll against a scripted unit on a clock moved by hand: what it
// does when an answer is lost, in the time the silence rule gives it.
#include "link/status_poll.h"

#include <gtest/gtest.h>

#include "scripted_unit.h"

namespace unit_link {
namespace {

using testing_unit::Bytes;
using testing_unit::ScriptedLink;
using testing_unit::StatusReply;

// 21 ticks of the 18.2 Hz timer: the silence that ends a reply.
constexpr int64_t kSilenceMs = 1154;

// A lost answer is a silence of 21 ticks, counted in `time`, and takes the
// link down; the next turn resynchronises and asks for the same page again,
// and the next good reply brings the link up. Nothing else is counted.
TEST(StatusPollScripted, ALostReplyIsASilenceThenAResyncAndTheSamePollAgain) {
  ScriptedLink line;
  int polls = 0;
  int lost_poll = 0;  // the poll request whose answer the unit loses
  line.unit.answer = [&](const Bytes& frame) {
    if (frame[1] != protocol::kCmdPoll) return Bytes{};
    return ++polls == lost_poll ? Bytes{} : StatusReply(frame[2]);
  };
  ASSERT_TRUE(line.TurnUntilUp());
  // An answered poll is followed by the next at once, turn after turn.
  ASSERT_TRUE(line.TurnUntil([&] { return polls >= 4; }, 100));
  lost_poll = polls + 1;
  ASSERT_TRUE(line.TurnUntil([&] { return line.link.poll.state().link_down != 0; }, 3000));

  const auto sent = line.unit.Commands(protocol::kCmdPoll);
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(lost_poll));
  const auto& lost = sent.back();
  EXPECT_GE(line.unit.NowMs() - lost.at_ms, kSilenceMs);
  EXPECT_LE(line.unit.NowMs() - lost.at_ms, kSilenceMs + 2 * testing_unit::TurningWait::kTurnMs);
  EXPECT_EQ(line.link.serial.counters().time, 1);

  const std::size_t resyncs = line.unit.resyncs_ms.size();
  ASSERT_TRUE(line.TurnUntilUp());
  // The poll sent again, then the next poll once its answer was in.
  const auto polls_after = line.unit.Commands(protocol::kCmdPoll);
  ASSERT_EQ(polls_after.size(), sent.size() + 2);
  const auto& again = polls_after[sent.size()];
  EXPECT_EQ(again.frame, lost.frame);  // the same page
  ASSERT_EQ(line.unit.resyncs_ms.size(), resyncs + 1);
  EXPECT_LE(line.unit.resyncs_ms.back(), again.at_ms);
  EXPECT_GT(line.unit.resyncs_ms.back(), lost.at_ms);
  const LinkCounters& counters = line.link.serial.counters();
  EXPECT_EQ(counters.time, 1);
  EXPECT_EQ(counters.chck + counters.stat + counters.min1 + counters.full, 0);
}

}  // namespace
}  // namespace unit_link
