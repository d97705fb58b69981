// What publishing to the plant costs the poll, and how many events the
// publisher carries away.
//
//   build/bench/plant_publishing_bench [EVENTS] [mqtt://host:port]
//
// 1. The poll's cost per event: Announce of a pack with the publisher
//    subscribed (its hand-over), median and worst of EVENTS announcements
//    made at line rate (one every 70 ms would be the unit's pace; here they
//    come back to back, which is harder). Target: under 0.1 ms.
// 2. Events per second sustained: EVENTS packs announced back to back, and
//    the time until the publisher has stored them all in the outbox (a
//    database in a temporary directory) and, with a broker given, until the
//    broker has acknowledged them all.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "link/machine_events.h"
#include "plant/broker_address.h"
#include "plant/plant_publisher.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int events = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::string url = argc > 2 ? argv[2] : "mqtt://127.0.0.1:1";  // nobody listens: outbox only
  std::string error;
  const auto address = plant::ParseBrokerUrl(url, error);
  if (!address) {
    std::fprintf(stderr, "%s: %s\n", url.c_str(), error.c_str());
    return 2;
  }
  char pattern[] = "/tmp/zelo-plant-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);

  plant::PublisherSettings settings;
  settings.endpoint.host = address->host;
  settings.endpoint.port = address->port;
  settings.endpoint.tls = address->tls;
  settings.endpoint.client_id = "zelo-bench";
  settings.machine = 99;
  settings.database_path = dir + "/production.db";
  settings.handover_capacity = static_cast<std::size_t>(events) + 1;
  plant::PlantPublisher publisher(settings);
  publisher.Start();
  machine_events::Subscribe(publisher);

  std::vector<double> costs_us;
  costs_us.reserve(static_cast<std::size_t>(events));
  const auto started = Clock::now();
  for (int i = 0; i < events; ++i) {
    const machine_events::PackDelivered pack{1700000000000 + i, i % 2 == 0 ? 'A' : 'B', 4,
                                             static_cast<uint16_t>(500 + i % 8), 500, false};
    const auto before = Clock::now();
    machine_events::Announce(pack);
    costs_us.push_back(Microseconds(Clock::now() - before));
  }
  const auto announced = Clock::now();
  const bool broker = argc > 2;
  const auto all_done = [&] {
    return broker ? publisher.RowsAcknowledged() >= static_cast<uint64_t>(events)
                  : publisher.RowsStored() >= static_cast<uint64_t>(events);
  };
  while (!all_done() && Clock::now() - announced < std::chrono::seconds(120))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto finished = Clock::now();
  machine_events::Unsubscribe(publisher);
  publisher.Stop();

  std::sort(costs_us.begin(), costs_us.end());
  std::printf("poll cost per event (Announce -> hand-over): median %.2f us, 99%% %.2f us, worst %.2f us\n",
              costs_us[costs_us.size() / 2], costs_us[costs_us.size() * 99 / 100], costs_us.back());
  const double seconds = std::chrono::duration<double>(finished - started).count();
  std::printf("%d events %s in %.2f s: %.0f events/s sustained (stored %llu, acknowledged %llu)\n", events,
              broker ? "stored and acknowledged by the broker" : "stored in the outbox", seconds, events / seconds,
              static_cast<unsigned long long>(publisher.RowsStored()),
              static_cast<unsigned long long>(publisher.RowsAcknowledged()));
  std::filesystem::remove_all(dir);
  return all_done() ? 0 : 1;
}
