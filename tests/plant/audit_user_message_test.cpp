// The plant's audit messages name who acted when the console knows it, and
// are the messages they always were when users are off.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "plant/plant_messages.h"

namespace plant {
namespace {

namespace ev = machine_events;

TEST(AuditUserMessage, TheUserGoesWithTheAuditMessageOnlyWhenThereIsOne) {
  ev::ServiceAction reset{1709644029123, ev::ServiceKind::CountsReset, ev::AccessLevel::Operator, "", {}};
  ev::NominalSet nominal{1709644029123, 4, 500, 505, ev::AccessLevel::Operator};
  for (const ev::Event& event : {ev::Event(reset), ev::Event(nominal)}) {
    const auto item = OutboxItemOf(event);
    ASSERT_TRUE(item);
    EXPECT_FALSE(nlohmann::json::parse(item->body).contains("user")) << item->body;
  }
  reset.user = "J. de Vries";
  nominal.user = "remote:line-3";
  const auto with_user = OutboxItemOf(reset);
  ASSERT_TRUE(with_user);
  EXPECT_EQ(nlohmann::json::parse(with_user->body)["user"], "J. de Vries");
  EXPECT_EQ(nlohmann::json::parse(OutboxItemOf(nominal)->body)["user"], "remote:line-3");
}

}  // namespace
}  // namespace plant
