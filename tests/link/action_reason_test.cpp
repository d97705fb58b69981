// The reason for a change goes into the next action of the kinds it was
// given for, once, and into no other.
#include "link/action_reason.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace machine_events {
namespace {

// Kept records only the ServiceAction events it receives and drops every other kind of event, so
// the test sees just the actions announced while it is subscribed.
class Kept : public Subscriber {
 public:
  void OnEvent(const Event& event) override {
    if (const auto* action = std::get_if<ServiceAction>(&event)) actions.push_back(*action);
  }
  std::vector<ServiceAction> actions;
};

// Returns the new value of the first change whose field is "reason", or an empty string when the
// action carries no reason.
std::string ReasonOf(const ServiceAction& action) {
  for (const FieldChange& change : action.changes)
    if (change.field == "reason") return change.new_value;
  return "";
}

TEST(ActionReasonTest, AReasonGoesIntoTheNextActionOfItsKindsOnly) {
  Kept kept;
  Subscribe(kept);
  // The reason covers CountsSet and CountsReset, so action 1 (ProgramSaved) gets nothing, action 2
  // (CountsReset) takes it, and action 3 finds it already used.
  GiveReason({ServiceKind::CountsSet, ServiceKind::CountsReset}, "nieuwe ploeg");
  Announce(ServiceAction{1, ServiceKind::ProgramSaved, AccessLevel::Operator, "PRG_01.USR", {{"a", "1", "2"}}});
  Announce(ServiceAction{2, ServiceKind::CountsReset, AccessLevel::Operator, "", {{"Verpakt A", "37", "0"}}});
  Announce(ServiceAction{3, ServiceKind::CountsReset, AccessLevel::Operator, "", {}});
  GiveReason({ServiceKind::ConfigurationSaved}, "weggegooid");
  // Drops the reason just given for ConfigurationSaved, so action 4 goes out without one.
  ForgetReason();
  Announce(ServiceAction{4, ServiceKind::ConfigurationSaved, AccessLevel::ServicePassword, "mach.cfg", {}});
  Unsubscribe(kept);
  ASSERT_EQ(kept.actions.size(), 4u);
  EXPECT_EQ(ReasonOf(kept.actions[0]), "");
  EXPECT_EQ(ReasonOf(kept.actions[1]), "nieuwe ploeg");
  EXPECT_EQ(kept.actions[1].changes.size(), 2u) << "the reason comes after what changed";
  EXPECT_EQ(ReasonOf(kept.actions[2]), "") << "one reason, one action";
  EXPECT_EQ(ReasonOf(kept.actions[3]), "") << "a reason forgotten";
}

}  // namespace
}  // namespace machine_events
