// What the plant's broker got from the console, read back for the tests:
// the packs of the pack messages by their sequence numbers, and the packs
// the simulated unit made as its trace shows them.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/mqtt_listener.h"

namespace e2e {

// One pack as the console saw it: lane and weight (0 for packs counted
// without their weight).
struct SeenPack {
  char lane = 'A';
  int weight_g = 0;
  bool operator==(const SeenPack&) const = default;
};

// The packs of the unit's status page 0 replies in the trace: every rise of
// a lane's counter is a pack with the lane's last weight (a rise by more
// than one: the others without weight). Lane B before lane A in one reply,
// as the console counts them.
inline std::vector<SeenPack> PacksInTrace(const std::vector<std::string>& replies) {
  std::vector<SeenPack> packs;
  bool first = true;
  int last_count[2] = {0, 0};
  for (const std::string& line : replies) {
    std::vector<int> bytes;
    for (std::size_t at = 3; at + 2 <= line.size(); at += 3) bytes.push_back(std::stoi(line.substr(at, 2), nullptr, 16));
    if (bytes.size() < 134 || bytes[0] != 0x32 || bytes[1] != 3 || bytes[3] != 0) continue;
    auto word = [&bytes](int offset) { return (bytes[4 + offset] << 8) | bytes[5 + offset]; };
    const int count[2] = {word(50), word(52)};
    const int weight[2] = {word(54), word(56)};
    for (int lane : {1, 0}) {
      if (!first) {
        const int risen = (count[lane] - last_count[lane]) & 0xFFFF;
        for (int i = 1; i < risen; ++i) packs.push_back({lane == 0 ? 'A' : 'B', 0});
        if (risen > 0) packs.push_back({lane == 0 ? 'A' : 'B', weight[lane]});
      }
      last_count[lane] = count[lane];
    }
    first = false;
  }
  return packs;
}

// The pack entries of the pack messages, by sequence number. A number that
// came twice (a message sent again after a broken connection) must carry
// the same pack; `repeated` counts those, `contradicting` the ones that did
// not. `out_of_order` counts new numbers that came after a higher one.
struct ReceivedPacks {
  std::map<int64_t, nlohmann::json> by_sequence;
  int repeated = 0;
  int contradicting = 0;
  int out_of_order = 0;

  std::vector<SeenPack> Packs() const {
    std::vector<SeenPack> packs;
    for (const auto& [sequence, entry] : by_sequence) {
      const char lane = entry["lane"].get<std::string>()[0];
      const int count = entry["count"].get<int>();
      for (int i = 1; i < count; ++i) packs.push_back({lane, 0});
      packs.push_back({lane, entry["weight_g"].is_null() ? 0 : entry["weight_g"].get<int>()});
    }
    return packs;
  }
};

inline ReceivedPacks PacksReceived(const std::vector<test_support::ReceivedMessage>& messages,
                                   const std::string& topic) {
  ReceivedPacks received;
  int64_t highest = 0;
  for (const auto& message : messages) {
    if (message.topic != topic) continue;
    const nlohmann::json body = nlohmann::json::parse(message.payload);
    for (const nlohmann::json& entry : body["packs"]) {
      const int64_t sequence = entry["seq"].get<int64_t>();
      const auto [at, added] = received.by_sequence.emplace(sequence, entry);
      if (!added) {
        ++received.repeated;
        if (at->second != entry) ++received.contradicting;
        continue;
      }
      if (sequence < highest) ++received.out_of_order;
      highest = std::max(highest, sequence);
    }
  }
  return received;
}

inline int PackCount(const std::vector<test_support::ReceivedMessage>& messages, const std::string& topic) {
  return static_cast<int>(PacksReceived(messages, topic).Packs().size());
}

}  // namespace e2e
