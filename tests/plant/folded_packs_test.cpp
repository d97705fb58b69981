// The production record and the plant publisher take the machine events
// through the same bounded queue: packs that find it full reach both as the
// same entry of packs without their weights, with the time of the last of
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/machine_events.h"
#include "plant/plant_messages.h"
#include "plant/plant_publisher.h"
#include "platform/clock.h"
#include "plant/mqtt_outbox.h"
#include "record/production_record.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace {

using namespace machine_events;

constexpr int kMachine = 12;
constexpr int16_t kProgram = 3;

TEST(FoldedPacks, TheRecordAndThePlantSeeTheSameFoldedPack) {
  test_support::TempDir dir;
  const std::string path = dir.file("production.db");
  const int64_t t = platform::CalendarMs() - 60'000;
  // Room for two packs in each (the record also keeps the program's start);
  // neither takes anything before all are put.
  const std::vector<Event> events = {
      ProgramStarted{t, kProgram, "Kaas", 500, false, false, AccessLevel::Operator},
      PackDelivered{t + 1000, 'A', kProgram, 501, 500, false},
      PackDelivered{t + 2000, 'B', kProgram, 502, 500, false},
      PackDelivered{t + 3000, 'A', kProgram, 503, 500, false},
      PacksWithoutWeight{t + 4000, 'A', kProgram, 2},
      PackDelivered{t + 5000, 'B', kProgram, 505, 500, false},
  };
  const PacksWithoutWeight folded_a{t + 4000, 'A', kProgram, 3};
  const PacksWithoutWeight folded_b{t + 5000, 'B', kProgram, 1};

  record::RecordSettings record_settings;
  record_settings.path = path;
  record_settings.queue_bound = 3;
  record_settings.commit_interval_ms = 20;
  record::ProductionRecord record(record_settings);

  plant::PublisherSettings publisher_settings;
  publisher_settings.endpoint.host = "127.0.0.1";
  publisher_settings.endpoint.port = 1;  // nobody listens: the outbox only
  publisher_settings.machine = kMachine;
  publisher_settings.database_path = path;
  publisher_settings.handover_capacity = 2;
  plant::PlantPublisher publisher(publisher_settings);

  for (const Event& event : events) {
    record.OnEvent(event);
    publisher.OnEvent(event);
  }
  record.Start();
  publisher.Start();
  ASSERT_TRUE(record.WaitUntilWritten(10000));
  ASSERT_TRUE(test_support::WaitUntil(10000, [&] { return publisher.RowsStored() == 4; }));
  publisher.Stop();
  record.Stop();
  EXPECT_EQ(record.Snapshot().packs_not_kept, 4);

  // The plant: the two packs that found room, then one entry for each lane.
  std::string error;
  auto outbox = plant::MqttOutbox::Open(path, error);
  ASSERT_TRUE(outbox) << error;
  const std::vector<plant::OutboxRow> rows = outbox->RowsAfter(0, 10, error);
  ASSERT_EQ(rows.size(), 4u) << error;
  EXPECT_EQ(rows[2].body, plant::OutboxItemOf(folded_a)->body);
  EXPECT_EQ(rows[3].body, plant::OutboxItemOf(folded_b)->body);

  // The record: the same packs on each lane, the last of them at its time.
  auto store = record::ProductionStore::Open(path, record::ProductionStore::Access::Read, error);
  ASSERT_TRUE(store) << error;
  const auto runs = store->Runs(record::RunFilter{});
  ASSERT_EQ(runs.size(), 1u);
  const auto lane_a = store->LaneStatistics(runs[0].id, 'A');
  const auto lane_b = store->LaneStatistics(runs[0].id, 'B');
  ASSERT_TRUE(lane_a && lane_b);
  EXPECT_EQ(lane_a->weighed, 1);
  EXPECT_EQ(lane_a->packs, 1 + folded_a.packs);
  EXPECT_EQ(lane_a->last_ms, folded_a.time_ms);
  EXPECT_EQ(lane_b->weighed, 1);
  EXPECT_EQ(lane_b->packs, 1 + folded_b.packs);
  EXPECT_EQ(lane_b->last_ms, folded_b.time_ms);
}

}  // namespace
