// The browser view under attack from the plant network, without the token:
// the adapter with the view's rules, on loopback, with raw sockets doing what
// a hostile or broken client would. Each test shows an attack that once took
// the view (or the console's descriptors, memory or end) and now fails.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/remote_view.h"
#include "platform/remote_view_server.h"
#include "remote/start_remote_view.h"
#include "support/processes.h"

namespace {

const std::string kToken = "0123456789abcdef-attack";
constexpr const char* kListedName = "weigher-7.plant.example";

// A TCP connection to the view from a loopback address of the test's
// choosing (all of 127/8 is this machine), closed with the object.
class RawConnection {
 public:
  RawConnection(int port, const std::string& from) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in view{};
    view.sin_family = AF_INET;
    view.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &view.sin_addr);
    connected_ = bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 connect(socket_, reinterpret_cast<sockaddr*>(&view), sizeof view) == 0;
  }
  ~RawConnection() {
    if (socket_ >= 0) close(socket_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  // False once the view has closed its end (or reset it).
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Whether the view has closed its end: what it answered is read first.
  bool ClosedByTheView(int timeout_ms) {
    const int64_t until = platform::MonotonicMs() + timeout_ms;
    for (;;) {
      const int64_t left = until - platform::MonotonicMs();
      if (left <= 0) return false;
      pollfd entry{socket_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n > 0) answer_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Reads what the view has sent within timeout_ms; false when nothing came.
  bool ReadSome(int timeout_ms) {
    pollfd entry{socket_, POLLIN, 0};
    if (poll(&entry, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return false;
    answer_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  // The status of what the view answered so far; -1 when nothing came.
  int Status() const {
    if (answer_.compare(0, 9, "HTTP/1.1 ") != 0) return -1;
    return std::atoi(answer_.c_str() + 9);
  }
  const std::string& answer() const { return answer_; }

 private:
  int socket_ = -1;
  bool connected_ = false;
  std::string answer_;
};

class RemoteViewAttacks : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::InitGraphics(640, 480);
    platform::SetConsoleStateSource([] { return std::string(R"({"mode":"auto"})"); });
    ASSERT_EQ(remote::StartRemoteView({"127.0.0.1", 0}, kToken, {}, {kListedName}), "");
    port_ = platform::RemoteViewPort();
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    platform::StopRemoteView();
    platform::SetConsoleStateSource(nullptr);
  }

  std::string HostHeader() const { return "127.0.0.1:" + std::to_string(port_); }

  // One whole request from the address; the status answered, or -1.
  int Ask(const std::string& from, const std::string& request) {
    RawConnection connection(port_, from);
    if (!connection.connected() || !connection.Send(request)) return -1;
    connection.ClosedByTheView(10000);
    return connection.Status();
  }
  int StatusJsonFrom(const std::string& from) {
    return Ask(from, "GET /status.json HTTP/1.1\r\nHost: " + HostHeader() + "\r\n\r\n");
  }

  int port_ = 0;
};

// This process's open file descriptors: the view's and the test's.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A hundred connections that never send a byte: the view holds a bounded
// number of them, each only for the time a request may take, and keeps
// answering another address meanwhile. (Held without limit, such
// connections once used up the console's file descriptors: its next file
// could not be opened.)
TEST_F(RemoteViewAttacks, IdleConnectionsAreBoundedAndClosed) {
  constexpr int kIdle = 100;
  const int before = OpenDescriptors();
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port_, "127.0.0.9"));
    ASSERT_TRUE(idle.back()->connected()) << i;
  }
  EXPECT_EQ(StatusJsonFrom("127.0.0.10"), 200) << "another address is answered while they are open";
  int most_held = 0;
  for (auto& connection : idle) {
    // The descriptors beyond the test's own: the view's connections.
    most_held = std::max(most_held, OpenDescriptors() - before - kIdle);
    // Every one is closed by the view: at once (503), or when its request
    // has not come within the time a request may take.
    ASSERT_TRUE(connection->ClosedByTheView(platform::kRequestArrivalMs + 30000));
  }
  EXPECT_LE(most_held, static_cast<int>(platform::kMostConnections)) << "descriptors the view held at once";
  EXPECT_EQ(StatusJsonFrom("127.0.0.9"), 200) << "the address is answered again once its connections are gone";
}

// A header line every half second never finishes a request: the view drops
// the connection when the request's time is up, other viewers are answered
// meanwhile, and the view's stop does not wait for such clients.
TEST_F(RemoteViewAttacks, SlowClientsAreDroppedAndNeverHoldUpTheStop) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 20; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port_, "127.0.1." + std::to_string(i + 1)));
    ASSERT_TRUE(slow.back()->Send("GET /status.json HTTP/1.1\r\nHost: " + HostHeader() + "\r\n"));
  }
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (auto& connection : slow) connection->Send("X-Slow: still here\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  EXPECT_EQ(StatusJsonFrom("127.0.2.1"), 200) << "answered beside the slow clients";
  bool all_dropped = true;
  for (auto& connection : slow) all_dropped = connection->ClosedByTheView(platform::kRequestArrivalMs + 20000) && all_dropped;
  EXPECT_TRUE(all_dropped) << "a client that never finishes its request is dropped";

  // New slow clients, and the stop in the middle of their requests: it
  // returns without waiting for them (they would go on for a minute).
  std::vector<std::unique_ptr<RawConnection>> more;
  for (int i = 0; i < 20; ++i) {
    more.push_back(std::make_unique<RawConnection>(port_, "127.0.3." + std::to_string(i + 1)));
    ASSERT_TRUE(more.back()->Send("GET /status.json HTTP/1.1\r\n"));
  }
  auto stopped = std::async(std::launch::async, [] { platform::StopRemoteView(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the stop waited for the slow clients";
  trickling = false;
  trickle.join();
}

// Requests built to make the view hold or send far more than it needs: a
// body in chunks (no length to refuse by), a head of many megabytes, and a
// picture asked for in thousands of overlapping parts. Each is refused or
// answered whole after at most a few kilobytes were read; a client that
// goes on sending finds the connection closed long before its megabytes
// are through.
TEST_F(RemoteViewAttacks, OversizedRequestsAreRefusedBeforeTheyAreRead) {
  const std::string host = "Host: " + HostHeader() + "\r\n";
  const std::string megabyte_of_chunks = [] {
    std::string chunk = "10000\r\n" + std::string(0x10000, 'k') + "\r\n";
    std::string text;
    while (text.size() < (1 << 20)) text += chunk;
    return text;
  }();
  const std::string megabyte_of_headers = [] {
    std::string text;
    while (text.size() < (1 << 20)) text += "X-Filler: " + std::string(100, 'h') + "\r\n";
    return text;
  }();
  struct Case {
    const char* what;
    std::string head;
    std::string endless;  // sent again and again after the head
  };
  const Case cases[] = {
      {"a chunked key request", "POST /keys HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n",
       megabyte_of_chunks},
      {"headers without end", "GET /status.json HTTP/1.1\r\n" + host, megabyte_of_headers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection connection(port_, "127.0.4.1");
    ASSERT_TRUE(connection.Send(c.head));
    // 256 MB: far beyond what the kernel's buffers hold; only a view that
    // reads it all could take it.
    bool sent_all = true;
    for (int megabytes = 0; megabytes < 256 && sent_all; ++megabytes) sent_all = connection.Send(c.endless);
    EXPECT_FALSE(sent_all) << "the view read on";
    EXPECT_TRUE(connection.ClosedByTheView(10000));
  }
  // What a chunked body is told (the answer to the endless one above may
  // be lost to the reset of the connection that was still sending).
  EXPECT_EQ(Ask("127.0.4.1", "POST /keys HTTP/1.1\r\n" + host +
                                 "Transfer-Encoding: chunked\r\n\r\n3\r\nF3\n\r\n0\r\n\r\n"),
            411);
  EXPECT_EQ(Ask("127.0.4.1", "POST /keys HTTP/1.1\r\n" + host +
                                 "Content-Type: multipart/form-data; boundary=x\r\nContent-Length: 4\r\n\r\nF3\n\n"),
            415)
      << "a form's parts are not taken apart";

  httplib::Client client("127.0.0.1", port_);
  const auto whole = client.Get("/screen.png");
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->status, 200);
  // As many parts as the head may hold: the library's reading of them once
  // took megabytes of memory and stack for every such request.
  std::string ranges = "bytes=0-";
  while (ranges.size() < platform::kLargestRequestHeadBytes - 1024) ranges += ",0-";
  const auto parts = client.Get("/screen.png", {{"Range", ranges}});
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->status, 200) << "the parts are not served";
  EXPECT_EQ(parts->body, whole->body) << "the picture, once";
}

// A page of another site may make a browser at the plant send requests to
// the view, with its own name pointed at the console (DNS rebinding) even
// read the answers. Only the console's own names are answered, and no
// other site's page.
TEST_F(RemoteViewAttacks, OnlyTheConsolesOwnNamesAndPageAreAnswered) {
  const std::string port = std::to_string(port_);
  struct Case {
    const char* what;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {"the listen address", "Host: 127.0.0.1:" + port + "\r\n", 200},
      {"localhost, in another case", "Host: LocalHost:" + port + "\r\n", 200},
      {"a name the launcher listed", std::string("Host: ") + kListedName + ":" + port + "\r\n", 200},
      {"the view's own page", "Host: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:" + port + "\r\n", 200},
      {"a name pointed at the console", "Host: evil.example:" + port + "\r\n", 403},
      {"no host at all", "", 403},
      {"another site's page", "Host: 127.0.0.1:" + port + "\r\nOrigin: http://evil.example\r\n", 403},
      {"a page without a site", "Host: 127.0.0.1:" + port + "\r\nOrigin: null\r\n", 403},
  };
  for (const Case& c : cases) {
    for (const char* path : {"/status.json", "/screen.png", "/"}) {
      EXPECT_EQ(Ask("127.0.0.1", std::string("GET ") + path + " HTTP/1.1\r\n" + c.headers + "\r\n"), c.status)
          << c.what << ", " << path;
    }
  }
}

// Wrong tokens sent without pause from five other addresses: each is still
// answered slowly, and the token holder's keys go in every time.
TEST_F(RemoteViewAttacks, WrongTokensFromOtherAddressesNeverLockOutTheTokenHolder) {
  std::atomic<bool> guessing{true};
  std::atomic<int> guesses{0};
  std::atomic<int> let_in{0};
  std::vector<std::thread> guessers;
  for (int i = 2; i <= 6; ++i) {
    guessers.emplace_back([&, from = "127.0.5." + std::to_string(i)] {
      while (guessing) {
        const int status = Ask(from, "POST /keys HTTP/1.1\r\nHost: " + HostHeader() +
                                         "\r\nAuthorization: Bearer wrong-token-0123456789\r\nContent-Length: 3"
                                         "\r\n\r\nF3\n");
        if (status != 403 && status != 429) ++let_in;
        ++guesses;
      }
    });
  }
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] { return guesses >= 5; }));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Ask("127.0.0.1", "POST /keys HTTP/1.1\r\nHost: " + HostHeader() + "\r\nAuthorization: Bearer " + kToken +
                                   "\r\nContent-Length: 4\r\n\r\nEsc\n"),
              202)
        << "try " << i;
  }
  guessing = false;
  for (std::thread& guesser : guessers) guesser.join();
  EXPECT_EQ(let_in, 0) << "a wrong token was let in";
}

// Eight event streams from one address once held every viewer's place for
// ever. One address holds a few places; the others stay for other
// addresses, up to the view's number; and a stream ends after its time, so
// a place held by a stranger comes free.
TEST_F(RemoteViewAttacks, EventStreamsOfOneAddressLeavePlacesForOthers) {
  const std::string request = "GET /events HTTP/1.1\r\nHost: " + HostHeader() + "\r\n\r\n";
  // Whether a stream opened: its answer's head has come.
  const auto open_stream = [&](const std::string& from) {
    auto connection = std::make_unique<RawConnection>(port_, from);
    connection->Send(request);
    return connection;
  };
  const auto status_of = [](RawConnection& connection) {
    test_support::WaitUntil(5000, [&] { return connection.ReadSome(100) && connection.Status() > 0; });
    return connection.Status();
  };
  std::vector<std::unique_ptr<RawConnection>> stranger;
  int stranger_places = 0;
  for (int i = 0; i < platform::kMostViewers; ++i) {
    stranger.push_back(open_stream("127.0.6.1"));
    if (status_of(*stranger.back()) == 200) ++stranger_places;
  }
  EXPECT_EQ(stranger_places, platform::kMostViewersPerAddress);
  std::vector<std::unique_ptr<RawConnection>> others;
  for (int address = 2; others.size() + stranger_places < platform::kMostViewers; ++address) {
    others.push_back(open_stream("127.0.6." + std::to_string(address)));
    EXPECT_EQ(status_of(*others.back()), 200) << "a viewer of another address was refused";
  }
  auto one_too_many = open_stream("127.0.6.99");
  EXPECT_EQ(status_of(*one_too_many), 503) << "more viewers than the view takes";

  // A view whose streams last a second: a stream held open is ended by it.
  platform::StopRemoteView();
  ASSERT_EQ(remote::StartRemoteView({"127.0.0.1", 0}, kToken, {}, {kListedName}, {.trusted_proxy = "", .longest_event_stream_ms = 1000}),
            "");
  port_ = platform::RemoteViewPort();
  RawConnection held(port_, "127.0.6.1");
  ASSERT_TRUE(held.Send("GET /events HTTP/1.1\r\nHost: " + HostHeader() + "\r\n\r\n"));
  EXPECT_TRUE(held.ClosedByTheView(10000)) << "the stream was never ended";
  EXPECT_EQ(held.Status(), 200);
}

// Requests whose size is told before the view takes them: two lengths
// (which one would a proxy in front take?) and a request line or head
// longer than any the view answers are refused with a status, not a
// silent close.
TEST_F(RemoteViewAttacks, TwoLengthsAndOverlongHeadsAreAnswered) {
  const std::string host = "Host: " + HostHeader() + "\r\n";
  EXPECT_EQ(Ask("127.0.7.1", "POST /keys HTTP/1.1\r\n" + host + "Authorization: Bearer " + kToken +
                                 "\r\nContent-Length: 2\r\nContent-Length: 40\r\n\r\nF3" + std::string(38, '\n')),
            400);
  EXPECT_EQ(Ask("127.0.7.1", "GET /status.json?" + std::string(100 * 1024, 'u') + " HTTP/1.1\r\n" + host + "\r\n"),
            414);
  std::string headers;
  while (headers.size() < platform::kLargestRequestHeadBytes) headers += "X-Filler: " + std::string(100, 'h') + "\r\n";
  EXPECT_EQ(Ask("127.0.7.1", "GET /status.json HTTP/1.1\r\n" + host + headers + "\r\n"), 431);
}

// Behind the TLS proxy the README sets up, every browser comes from the
// proxy's address, and the page's origin is https. From the proxy alone
// the view takes X-Forwarded-Proto and X-Forwarded-For: the holder's page
// may type, and a guesser behind the same proxy waits alone. From any other
// address those headers change nothing.
TEST_F(RemoteViewAttacks, BehindTheTrustedProxyItsSchemeAndClientAddressesCount) {
  platform::StopRemoteView();
  ASSERT_EQ(remote::StartRemoteView({"127.0.0.1", 0}, kToken, {}, {kListedName}, {.trusted_proxy = "127.0.8.1", .longest_event_stream_ms = platform::kLongestEventStreamMs}), "");
  port_ = platform::RemoteViewPort();
  const std::string site = std::string(kListedName) + ":8443";
  const auto keys_from = [&](const std::string& from, const std::string& client, const std::string& token) {
    return Ask(from, "POST /keys HTTP/1.1\r\nHost: " + site + "\r\nOrigin: https://" + site +
                         "\r\nX-Forwarded-Proto: https\r\nX-Forwarded-For: 10.0.0.9, " + client +
                         "\r\nAuthorization: Bearer " + token + "\r\nContent-Length: 4\r\n\r\nEsc\n");
  };
  EXPECT_EQ(keys_from("127.0.8.1", "192.0.2.10", kToken), 202) << "the holder's https page behind the proxy";
  EXPECT_EQ(keys_from("127.0.8.2", "192.0.2.10", kToken), 403) << "https from a page that is not behind the proxy";
  // A guesser behind the proxy, and the holder beside it.
  std::atomic<bool> guessing{true};
  std::thread guesser([&] {
    while (guessing) keys_from("127.0.8.1", "192.0.2.66", "wrong-token-0123456789");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int let_in = 0;
  for (int i = 0; i < 5; ++i) let_in += keys_from("127.0.8.1", "192.0.2.10", kToken) == 202 ? 1 : 0;
  guessing = false;
  guesser.join();
  EXPECT_EQ(let_in, 5) << "the guesser behind the proxy kept the holder out";
  EXPECT_EQ(Ask("127.0.8.1", "GET /status.json HTTP/1.1\r\nHost: " + site + "\r\nX-Forwarded-Proto: gopher\r\n\r\n"),
            400);
}

}  // namespace
