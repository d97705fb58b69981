// The browser view, the platform's adapter with the view's rules: keys from
// the network reach the keyboard reader in order and are held with a
// script's, and the key session is reported to the hooks on the console's
// thread, from the wait.
// The view's behaviour as a whole is tested end to end against the console
// (tests/e2e/remote_view_test.cpp).
#include "remote/start_remote_view.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/remote_view.h"

namespace {

const std::string kToken = "0123456789abcdef-test";

std::vector<remote::RemoteKeySession> started;
std::vector<remote::RemoteKeySession> ended;
std::vector<std::thread::id> hook_threads;

void OnStarted(const remote::RemoteKeySession& session) {
  started.push_back(session);
  hook_threads.push_back(std::this_thread::get_id());
}
void OnEnded(const remote::RemoteKeySession& session) {
  ended.push_back(session);
  hook_threads.push_back(std::this_thread::get_id());
}

std::string State() { return R"({"mode":"hand"})"; }

class RemoteViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    started.clear();
    ended.clear();
    hook_threads.clear();
    gfx::InitGraphics(640, 480);
    platform::SetConsoleStateSource(State);
    ASSERT_EQ(remote::StartRemoteView({"127.0.0.1", 0}, kToken, {OnStarted, OnEnded}), "");
    ASSERT_GT(platform::RemoteViewPort(), 0);
  }
  void TearDown() override {
    platform::StopRemoteView();
    platform::SetConsoleStateSource(nullptr);
  }

  int PostKeys(const std::string& keys) {
    httplib::Client client("127.0.0.1", platform::RemoteViewPort());
    const httplib::Headers headers = {{"Authorization", "Bearer " + kToken}, {"User-Agent", "TestBrowser/1.0"}};
    const auto result = client.Post("/keys", headers, keys, "text/plain");
    return result ? result->status : -1;
  }

  // Turns of the console's wait until a key is there (a few at most: the
  // key wakes the wait).
  bool WaitForKey() {
    const int64_t give_up = platform::MonotonicMs() + 10000;
    while (!platform::KeyWaiting()) {
      if (platform::MonotonicMs() > give_up) return false;
      platform::WaitForKeyOrInput(1000);
    }
    return true;
  }
};

TEST_F(RemoteViewTest, KeysArriveInOrderAndTheSessionIsReportedOnTheWaitingThread) {
  ASSERT_EQ(PostKeys("F3\nAlt+0\nAlt+5\n"), 202);
  ASSERT_TRUE(WaitForKey());
  EXPECT_EQ(platform::TakeKey(), 461);
  EXPECT_EQ(platform::TakeKey(), 529);
  EXPECT_EQ(platform::TakeKey(), 524);
  EXPECT_FALSE(platform::KeyWaiting());

  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].peer_address, "127.0.0.1");
  EXPECT_EQ(started[0].user_agent, "TestBrowser/1.0");
  EXPECT_EQ(started[0].keys, 3);
  EXPECT_GT(started[0].started_unix_s, 0);
  EXPECT_TRUE(ended.empty());

  ASSERT_EQ(PostKeys("Esc"), 202);
  ASSERT_TRUE(WaitForKey());
  EXPECT_EQ(platform::TakeKey(), 27);
  EXPECT_EQ(started.size(), 1u) << "the same session goes on";

  platform::StopRemoteView();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].peer_address, "127.0.0.1");
  EXPECT_EQ(ended[0].keys, 4);
  EXPECT_GE(ended[0].ended_unix_s, ended[0].started_unix_s);
  for (const std::thread::id id : hook_threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(RemoteViewTest, KeysAreHeldWhileTheConsoleDropsTypedKeys) {
  platform::HoldScriptedKeys(true);
  ASSERT_EQ(PostKeys("Enter"), 202);
  platform::WaitForKeyOrInput(200);
  EXPECT_FALSE(platform::KeyWaiting());
  platform::DiscardTypedKeys();
  platform::HoldScriptedKeys(false);
  ASSERT_TRUE(platform::KeyWaiting()) << "held, not dropped";
  EXPECT_EQ(platform::TakeKey(), 13);
}

TEST_F(RemoteViewTest, TheStateComesFromTheConsolesSource) {
  httplib::Client client("127.0.0.1", platform::RemoteViewPort());
  const auto result = client.Get("/status.json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, State());
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
}

}  // namespace
