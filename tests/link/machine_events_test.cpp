// The event seam: subscribers hear every announcement in order, the running
// program follows the starts, and field-by-field changes name exactly the
// fields that differ.
#include "link/machine_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace machine_events {
namespace {

// Subscriber that appends a copy of each event it is handed, in arrival order, so a test can check
// both what was announced and when the subscriber stopped hearing.
struct Recorder : Subscriber {
  std::vector<Event> heard;
  void OnEvent(const Event& event) override { heard.push_back(event); }
};

// first is subscribed twice yet hears two events, so a repeated Subscribe must not double
// delivery. second leaves after the pack and hears only it. The last announcement, made after both
// left, must reach neither.
TEST(MachineEvents, SubscribersHearAnnouncementsUntilTheyLeave) {
  Recorder first;
  Recorder second;
  Subscribe(first);
  Subscribe(first);  // once only
  Subscribe(second);
  Announce(PackDelivered{1000, 'B', 3, 512, 500, false});
  Unsubscribe(second);
  Announce(LinkChanged{2000, false});
  Unsubscribe(first);
  Announce(LinkChanged{3000, true});

  ASSERT_EQ(first.heard.size(), 2u);
  ASSERT_EQ(second.heard.size(), 1u);
  // std::get throws unless the variant holds PackDelivered, so this line also checks which kind of
  // event came first.
  const auto& pack = std::get<PackDelivered>(first.heard[0]);
  EXPECT_EQ(pack.lane, 'B');
  EXPECT_EQ(pack.weight, 512);
  EXPECT_FALSE(std::get<LinkChanged>(first.heard[1]).up);
}

// RunningProgram reports the program number of the most recent ProgramStarted, here 7 and then 12,
// whatever its other fields hold.
TEST(MachineEvents, RunningProgramFollowsTheLastStart) {
  Announce(ProgramStarted{0, 7, "Kaas", 500, false, false, AccessLevel::Operator});
  EXPECT_EQ(RunningProgram(), 7);
  Announce(ProgramStarted{0, 12, "Worst", 250, false, true, AccessLevel::Operator});
  EXPECT_EQ(RunningProgram(), 12);
}

TEST(MachineEvents, ChangedFieldsNameOnlyWhatDiffers) {
  struct Case {
    std::vector<NamedValue> before;
    std::vector<NamedValue> after;
    std::vector<std::string> expected;  // "field:old>new"
  };
  // A field present only in after gets an empty old value ("c:>9"). A field present only in before
  // gets an empty new value ("d:4>"). Identical lists give no changes at all.
  const Case cases[] = {
      {{{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}, {}},
      {{{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "3"}}, {"b:2>3"}},
      {{{"a", "1"}}, {{"a", "1"}, {"c", "9"}}, {"c:>9"}},
      {{{"a", "1"}, {"d", "4"}}, {{"a", "5"}}, {"a:1>5", "d:4>"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const FieldChange& change : ChangedFields(c.before, c.after))
      got.push_back(change.field + ":" + change.old_value + ">" + change.new_value);
    EXPECT_EQ(got, c.expected);
  }
  // AllFields with true reports every field as created (empty old value), and with false as
  // deleted (empty new value).
  const auto created = AllFields({{"a", "1"}, {"b", "2"}}, true);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1].old_value, "");
  EXPECT_EQ(created[1].new_value, "2");
  const auto deleted = AllFields({{"a", "1"}}, false);
  EXPECT_EQ(deleted[0].old_value, "1");
  EXPECT_EQ(deleted[0].new_value, "");
}

TEST(MachineEvents, NamesOfAccessLevelsAndActions) {
  EXPECT_STREQ(AccessLevelName(AccessLevel::ServicePassword), "service password");
  EXPECT_STREQ(AccessLevelName(AccessLevel::AccessCode), "access code");
  EXPECT_STREQ(ServiceKindName(ServiceKind::CountsReset), "counts reset");
  EXPECT_STREQ(ServiceKindName(ServiceKind::BackupChosen), "backup chosen");
}

}  // namespace
}  // namespace machine_events
