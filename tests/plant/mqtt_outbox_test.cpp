#include "plant/mqtt_outbox.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace plant {
namespace {

std::vector<int64_t> Sequences(const std::vector<OutboxRow>& rows) {
  std::vector<int64_t> sequences;
  for (const OutboxRow& row : rows) sequences.push_back(row.sequence);
  return sequences;
}

// Numbers given out stay given out: removing rows and opening the database
// again never brings one back, and each machine counts for itself.
TEST(MqttOutbox, SequenceNumbersRiseAcrossRemovalsAndReopening) {
  test_support::TempDir dir;
  const std::string path = dir.file("production.db");
  std::string error;
  {
    auto outbox = MqttOutbox::Open(path, error);
    ASSERT_TRUE(outbox) << error;
    ASSERT_TRUE(outbox->Append(12, {{"pack", "{}"}, {"alarm", "{}"}, {"pack", "{}"}}, error)) << error;
    const auto rows = outbox->RowsAfter(0, 10, error);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(rows[1].kind, "alarm");
    ASSERT_TRUE(outbox->Remove({rows[0].id, rows[1].id, rows[2].id}, error)) << error;
    EXPECT_EQ(outbox->Count(error), 0);
  }
  auto outbox = MqttOutbox::Open(path, error);
  ASSERT_TRUE(outbox) << error;
  ASSERT_TRUE(outbox->Append(12, {{"pack", R"({"lane":"A"})"}}, error));
  ASSERT_TRUE(outbox->Append(7, {{"audit", "{}"}}, error));
  ASSERT_TRUE(outbox->Append(12, {{"pack", "{}"}, {"pack", "{}"}}, error));
  const auto rows = outbox->RowsAfter(0, 10, error);
  EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{4, 1, 5, 6}));
  EXPECT_EQ(rows[0].body, R"({"lane":"A"})");
  EXPECT_EQ(rows[1].machine, 7);
  EXPECT_EQ(Sequences(outbox->RowsAfter(rows[1].id, 1, error)), (std::vector<int64_t>{5}));
}

TEST(MqttOutbox, ADatabaseThatCannotBeOpenedSaysWhy) {
  std::string error;
  EXPECT_FALSE(MqttOutbox::Open("/nonexistent-directory/production.db", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace plant
