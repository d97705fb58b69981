// The rules that keep the operator's program until the unit has taken it,
// event by event as the status poll meets them.
#include "link/program_delivery.h"

#include <gtest/gtest.h>

#include <vector>

namespace unit_link {
namespace {

// One thing the poll meets, and what the rules answer.
struct Step {
  // Kind picks the Note function that Play calls. The same flag means "the unit asks" for a Reply
  // and "the unit acknowledged" for a Told.
  enum Kind { Chosen, NotTold, Reply, Transfer, Told } kind;
  bool unit_asks_or_acknowledged = false;
  ProgramTransfer transfer = ProgramTransfer::Sent;
  // expected_step is checked only for Reply steps, while expected_state is checked after every
  // step.
  ProgramStep expected_step = ProgramStep::None;  // for a reply
  ProgramDelivery expected_state = ProgramDelivery::Unknown;
};

// Choose only uses the default transfer and step fields, because a Chosen step reads neither of
// them.
Step Choose() { return {Step::Chosen, false, {}, {}, ProgramDelivery::Pending}; }
Step Reply(bool asks, ProgramStep step, ProgramDelivery state) { return {Step::Reply, asks, {}, step, state}; }
Step Transfer(ProgramTransfer transfer, ProgramDelivery state) { return {Step::Transfer, false, transfer, {}, state}; }

// One DeliveryWatch lives through the whole list, so each step sees the state left by the steps
// before it. SCOPED_TRACE(i) names the failing step's index.
void Play(const std::vector<Step>& steps) {
  DeliveryWatch watch;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& step = steps[i];
    switch (step.kind) {
      case Step::Chosen:
        NoteProgramChosen(watch);
        break;
      case Step::NotTold:
        NoteUnitNotTold(watch);
        break;
      case Step::Reply:
        EXPECT_EQ(NoteUnitReply(watch, step.unit_asks_or_acknowledged), step.expected_step);
        break;
      case Step::Transfer:
        NoteTransfer(watch, step.transfer);
        break;
      case Step::Told:
        NoteUnitToldResult(watch, step.unit_asks_or_acknowledged);
        break;
    }
    EXPECT_EQ(watch.state, step.expected_state);
  }
}

using enum ProgramDelivery;
using enum ProgramTransfer;

// A reply that does not ask, or a transfer that never went, leaves the program Pending. Only a
// non-asking reply after a Sent transfer turns it Delivered, and later replies keep it that way.
TEST(ProgramDelivery, AChosenProgramIsPendingUntilTheUnitStopsAskingAfterTheBlock) {
  Play({Choose(),
       Reply(false, ProgramStep::None, Pending),  // 14 (9, 1) is on its way
       Reply(true, ProgramStep::Send, Pending),
       Transfer(NotAnnounced, Pending),  // the line lost 9 twice
       Reply(true, ProgramStep::Send, Pending),
       Transfer(Sent, Pending),
       Reply(false, ProgramStep::None, Delivered),
       Reply(false, ProgramStep::None, Delivered)});
}

// A Sent transfer alone does not count: the unit asks again, gets Send again, and the second
// transfer's MachineDataNotAnnounced result still ends in Delivered once the asking stops.
TEST(ProgramDelivery, ABlockTheUnitDidNotTakeIsSentAgain) {
  Play({Choose(), Reply(true, ProgramStep::Send, Pending), Transfer(Sent, Pending),
       Reply(true, ProgramStep::Send, Pending), Transfer(MachineDataNotAnnounced, Pending),
       Reply(false, ProgramStep::None, Delivered)});
}

// After kMostProgramAttempts failed transfers, an asking reply gets None and GivenUp. It stays
// GivenUp while the unit keeps asking, until a new Choose restarts the attempts.
TEST(ProgramDelivery, FiveFailedTransfersGiveUpUntilTheOperatorChoosesAgain) {
  std::vector<Step> steps{Choose()};
  for (int i = 0; i < kMostProgramAttempts; ++i) {
    steps.push_back(Reply(true, ProgramStep::Send, Pending));
    steps.push_back(Transfer(NotAnnounced, Pending));
  }
  steps.push_back(Reply(true, ProgramStep::None, GivenUp));
  steps.push_back(Reply(true, ProgramStep::None, GivenUp));  // the unit still asks: nothing more goes
  steps.push_back(Reply(false, ProgramStep::None, GivenUp));
  steps.push_back(Choose());
  steps.push_back(Reply(true, ProgramStep::Send, Pending));
  steps.push_back(Transfer(Sent, Pending));
  steps.push_back(Reply(false, ProgramStep::None, Delivered));
  Play(steps);
}

// NoProgramFile moves to GivenUp at the transfer itself, without using up the remaining attempts.
TEST(ProgramDelivery, AMissingProgramFileIsGivenUpAtOnce) {
  Play({Choose(), Reply(true, ProgramStep::Send, Pending), Transfer(NoProgramFile, GivenUp),
       Reply(true, ProgramStep::None, GivenUp)});
}

// After NotTold, each reply answers TellUnit until a Told step is acknowledged. A Told without an
// acknowledgement leaves the next reply asking to tell again. Only then does the normal Send path
// follow.
TEST(ProgramDelivery, AUnitNeverToldOfTheChoiceIsToldWhenItAnswers) {
  Play({Choose(), {Step::NotTold, false, {}, {}, Pending},
       Reply(false, ProgramStep::TellUnit, Pending),
       {Step::Told, false, {}, {}, Pending},  // lost again
       Reply(false, ProgramStep::TellUnit, Pending),
       {Step::Told, true, {}, {}, Pending},
       Reply(false, ProgramStep::None, Pending),
       Reply(true, ProgramStep::Send, Pending), Transfer(Sent, Pending),
       Reply(false, ProgramStep::None, Delivered)});
}

// With no Choose, the watch starts Unknown. An asking unit is still served and turns it Pending.
// An asking reply after Delivered starts a fresh Pending delivery.
TEST(ProgramDelivery, ARestoredProgramIsUnknownUntilTheUnitAsksAndANewRequestStartsAfresh) {
  Play({Reply(false, ProgramStep::None, Unknown),
       Reply(true, ProgramStep::Send, Pending), Transfer(Sent, Pending),
       Reply(false, ProgramStep::None, Delivered),
       // The unit restarted and asks again.
       Reply(true, ProgramStep::Send, Pending)});
}

}  // namespace
}  // namespace unit_link
