// Remote key sessions: begun by the first keys from an address, ended after
// a quiet while, when too many are open, or all at once when the view stops.
#include "remote/remote_key_sessions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using remote::RemoteKeySessionEvent;
using Kind = remote::RemoteKeySessionEvent::Kind;

constexpr int64_t kIdleMs = 60'000;
constexpr int64_t kUnix = 1'700'000'000;

TEST(RemoteKeySessionsTest, FirstKeysStartASessionAndQuietEndsIt) {
  remote::RemoteKeySessions sessions(kIdleMs, 4);
  std::vector<RemoteKeySessionEvent> events;
  sessions.NoteKeys("10.0.0.5", "Browser/1.0", 1, 1000, kUnix, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Started);
  EXPECT_EQ(events[0].session.peer_address, "10.0.0.5");
  EXPECT_EQ(events[0].session.user_agent, "Browser/1.0");
  EXPECT_EQ(events[0].session.started_unix_s, kUnix);
  EXPECT_EQ(events[0].session.ended_unix_s, 0);

  events.clear();
  sessions.NoteKeys("10.0.0.5", "Browser/1.0", 3, 30'000, kUnix + 29, events);
  EXPECT_TRUE(events.empty()) << "more keys in the same session";
  EXPECT_EQ(sessions.NextIdleEndMs(), 30'000 + kIdleMs);

  sessions.EndIdle(30'000 + kIdleMs - 1, kUnix + 88, events);
  EXPECT_TRUE(events.empty());
  sessions.EndIdle(30'000 + kIdleMs, kUnix + 89, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Ended);
  EXPECT_EQ(events[0].session.peer_address, "10.0.0.5");
  EXPECT_EQ(events[0].session.started_unix_s, kUnix);
  EXPECT_EQ(events[0].session.last_key_unix_s, kUnix + 29);
  EXPECT_EQ(events[0].session.ended_unix_s, kUnix + 89);
  EXPECT_EQ(events[0].session.keys, 4);
  EXPECT_TRUE(sessions.Empty());
  EXPECT_EQ(sessions.NextIdleEndMs(), -1);

  events.clear();
  sessions.NoteKeys("10.0.0.5", "Browser/1.0", 1, 100'000, kUnix + 99, events);
  ASSERT_EQ(events.size(), 1u) << "keys after the end start a new session";
  EXPECT_EQ(events[0].kind, Kind::Started);
}

TEST(RemoteKeySessionsTest, TooManyOpenEndsTheLeastActiveAndStopEndsAll) {
  remote::RemoteKeySessions sessions(kIdleMs, 2);
  std::vector<RemoteKeySessionEvent> events;
  sessions.NoteKeys("a", "", 1, 1000, kUnix, events);
  sessions.NoteKeys("b", "", 1, 2000, kUnix + 1, events);
  sessions.NoteKeys("a", "", 1, 3000, kUnix + 2, events);
  events.clear();
  sessions.NoteKeys("c", "", 1, 4000, kUnix + 3, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Kind::Ended);
  EXPECT_EQ(events[0].session.peer_address, "b");
  EXPECT_EQ(events[1].kind, Kind::Started);
  EXPECT_EQ(events[1].session.peer_address, "c");

  events.clear();
  sessions.EndAll(kUnix + 10, events);
  ASSERT_EQ(events.size(), 2u);
  for (const RemoteKeySessionEvent& event : events) {
    EXPECT_EQ(event.kind, Kind::Ended);
    EXPECT_EQ(event.session.ended_unix_s, kUnix + 10);
  }
  EXPECT_TRUE(sessions.Empty());
}

TEST(RemoteKeySessionsTest, UserAgentIsKeptPrintableAndShort) {
  EXPECT_EQ(remote::UserAgentForRecord("Mozilla/5.0 (X11)"), "Mozilla/5.0 (X11)");
  EXPECT_EQ(remote::UserAgentForRecord("a\nb\x01\xc3\xa9"), "a?b???");
  EXPECT_EQ(remote::UserAgentForRecord(std::string(500, 'x')).size(), remote::kLongestUserAgent);
}

}  // namespace
