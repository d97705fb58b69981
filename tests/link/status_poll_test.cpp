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

// The values shown turn stale only once the unit has not answered for the
// link-down limit (after which a command is refused), never at a reply or two
// lost on a noisy line; the next good reply makes them live again.
TEST(StatusPollScripted, ValuesTurnStaleAtTheLinkDownLimitAndLiveAtTheNextGoodReply) {
  ScriptedLink line;
  int to_lose = 0;
  bool silent = false;
  line.unit.answer = [&](const Bytes& frame) {
    if (frame[1] != protocol::kCmdPoll || silent) return Bytes{};
    if (to_lose > 0) {
      --to_lose;
      return Bytes{};
    }
    return StatusReply(frame[2]);
  };
  const StatusPoll& poll = line.link.poll;
  bool ever_stale = false;
  const auto watching = [&](auto done) {
    return [&, done] {
      ever_stale = ever_stale || poll.live().stale;
      return done();
    };
  };
  ASSERT_TRUE(line.TurnUntilUp());
  to_lose = 2;
  ASSERT_TRUE(line.TurnUntil(watching([&] { return poll.state().link_down != 0; }), 3000));
  ASSERT_TRUE(line.TurnUntil(watching([&] { return to_lose == 0 && poll.state().link_down == 0; }), 5000));
  EXPECT_FALSE(ever_stale) << "two lost replies made the values stale";

  silent = true;
  ASSERT_TRUE(line.TurnUntil([&] { return poll.state().link_down != 0; }, 3000));
  const int64_t down_ms = poll.state().link_down_since_ms;
  ASSERT_TRUE(line.TurnUntil([&] { return poll.live().stale; }, kLinkDownLimitMs + 1000));
  EXPECT_GE(line.unit.NowMs() - down_ms, kLinkDownLimitMs);
  EXPECT_LE(line.unit.NowMs() - down_ms, kLinkDownLimitMs + 2 * testing_unit::TurningWait::kTurnMs);

  silent = false;
  ASSERT_TRUE(line.TurnUntilUp());
  EXPECT_FALSE(poll.live().stale);
}

}  // namespace
}  // namespace unit_link
