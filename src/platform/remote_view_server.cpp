#include "platform/remote_view_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "platform/clock.h"
#include "platform/connection_gate.h"
#include "platform/guarded_socket_stream.h"
#include "platform/png_encoding.h"
#include "platform/remote_view_console.h"

namespace platform {

namespace {

// An event stream with nothing new says so this often, which is also how a
// viewer that went away is noticed.
constexpr int64_t kHeartbeatMs = 15'000;
constexpr int kStartWaitMs = 2000;
// A viewer that takes nothing of an answer for this long is dropped.
constexpr int kWriteTimeoutMs = 5000;

const char* const kTextPlain = "text/plain; charset=utf-8";

struct EncodedScreen {
  uint64_t frame = 0;
  std::string png;
};

// What one viewer's event stream has been sent.
struct ViewerStream {
  bool started = false;
  int64_t started_ms = 0;
  uint64_t changes_seen = 0;
  uint64_t frame_sent = 0;
  std::string state_sent;
  int64_t frame_sent_ms = 0;
  int64_t written_ms = 0;
};

// An address as this side sees it: an IPv4 address that came over an IPv6
// socket is the IPv4 address.
std::string PlainAddress(std::string address) {
  constexpr std::string_view kMapped = "::ffff:";
  if (address.rfind(kMapped, 0) == 0 && address.find('.') != std::string::npos) address.erase(0, kMapped.size());
  return address;
}

bool AddressLiteral(std::string_view text) {
  return !text.empty() && text.size() <= 45 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':';
         });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Who made a request: the scheme of its page and the browser's address.
// Behind the trusted proxy the proxy says both (the last address of
// X-Forwarded-For is the one the proxy itself saw); from anywhere else
// those headers are anybody's words and are ignored.
struct Requester {
  std::string scheme = "http";
  std::string address;
  std::string refusal;  // the proxy's headers make no sense
};

Requester RequesterOf(const httplib::Request& request, const std::string& trusted_proxy) {
  Requester requester;
  requester.address = PlainAddress(request.remote_addr);
  if (trusted_proxy.empty() || requester.address != trusted_proxy) return requester;
  if (request.has_header("X-Forwarded-Proto")) {
    const std::string scheme = request.get_header_value("X-Forwarded-Proto");
    if (scheme != "http" && scheme != "https") requester.refusal = "the proxy's X-Forwarded-Proto is neither http nor https";
    requester.scheme = scheme;
  }
  if (request.get_header_value_count("X-Forwarded-For") > 0) {
    // The proxy appends the address it saw to whatever the browser sent.
    const std::string list = request.get_header_value(
        "X-Forwarded-For", request.get_header_value_count("X-Forwarded-For") - 1);
    const std::size_t comma = list.find_last_of(',');
    const std::string_view last = Trimmed(std::string_view(list).substr(comma == std::string::npos ? 0 : comma + 1));
    if (AddressLiteral(last))
      requester.address = PlainAddress(std::string(last));
    else
      requester.refusal = "the proxy's X-Forwarded-For ends in no address";
  }
  return requester;
}

// Holds one of the viewers' places (in all and of its address) while its
// stream lasts.
class ViewerPlace {
 public:
  ViewerPlace(std::atomic<int>& viewers, AddressCounts& by_address, std::string address)
      : viewers_(viewers), by_address_(by_address), address_(std::move(address)) {}
  ~ViewerPlace() {
    --viewers_;
    by_address_.Leave(address_);
  }
  ViewerPlace(const ViewerPlace&) = delete;
  ViewerPlace& operator=(const ViewerPlace&) = delete;

 private:
  std::atomic<int>& viewers_;
  AddressCounts& by_address_;
  std::string address_;
};

// Nothing is cached, nothing is guessed, no address is passed on.
void SetCommonHeaders(httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Referrer-Policy", "no-referrer");
}

void Answer(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text + "\n", kTextPlain);
}

// One server-sent event; each line of the data on a data line of its own.
std::string ServerSentEvent(const std::string& name, const std::string& data) {
  std::string event = "event: " + name + "\n";
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = data.find('\n', begin);
    event += "data: " + data.substr(begin, end == std::string::npos ? std::string::npos : end - begin) + "\n";
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return event + "\n";
}

// No other program may listen on our port beside us (the library's default
// would allow that with SO_REUSEPORT); SO_REUSEADDR lets a restarted console
// listen again at once.
void ListeningSocketOptions(socket_t socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Said to a connection that is not taken up, without waiting for the other
// end: it may be one of hundreds a stranger opened.
void TurnAway(socket_t socket, const std::string& why) {
  const std::string text = why + "\n";
  const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Content-Length: " + std::to_string(text.size()) +
                             "\r\nConnection: close\r\nRetry-After: 5\r\n\r\n" + text;
  (void)send(socket, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// The HTTP library's server with each connection read through a guarded
// stream: counted by address, one request, in by a deadline, bounded in
// bytes, and every wait ended by the stop.
class GuardedHttpServer final : public httplib::Server {
 public:
  explicit GuardedHttpServer(const std::atomic<bool>& stopping) : stopping_(stopping) {}

  // Set before the server listens: the proxy's connections are all its
  // browsers', and not held to one address's share.
  void SetTrustedProxy(std::string address) { trusted_proxy_ = std::move(address); }

  // One request answered on the starting thread before any server thread
  // runs. The library keeps some tables in function-local statics, made on
  // first use; made here, every later thread finds them made (thread
  // creation orders it), instead of the first requests building them side
  // by side, which ThreadSanitizer cannot see guarded inside the library.
  void AnswerOneRequestInMemory() {
    MemoryStream stream("GET / HTTP/1.1\r\nHost: warm-up\r\n\r\n");
    bool closed = false;
    process_request(stream, true, closed, nullptr);
  }

 private:
  // A request held in memory, its answer discarded.
  class MemoryStream final : public httplib::Stream {
   public:
    explicit MemoryStream(std::string request) : request_(std::move(request)) {}
    bool is_readable() const override { return at_ < request_.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, std::size_t size) override {
      const std::size_t count = std::min(size, request_.size() - at_);
      std::copy_n(request_.data() + at_, count, ptr);
      at_ += count;
      return static_cast<ssize_t>(count);
    }
    ssize_t write(const char*, std::size_t size) override { return static_cast<ssize_t>(size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
      ip = "127.0.0.1";
      port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
      ip = "127.0.0.1";
      port = 0;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

   private:
    std::string request_;
    std::size_t at_ = 0;
  };

  bool process_and_close_socket(socket_t socket) override {
    bool served = false;
    if (BoundedTaskQueue::TurnedAway() || stopping_.load()) {
      TurnAway(socket, "too many connections at once; try again shortly");
    } else if (const std::string address = PeerAddress(socket);
               !address_counts_.Enter(address, PlainAddress(address) == trusted_proxy_
                                                   ? static_cast<int>(kMostConnections)
                                                   : kMostConnectionsPerAddress)) {
      TurnAway(socket, "too many connections from this address at once");
    } else {
      served = Serve(socket);
      address_counts_.Leave(address);
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return served;
  }

  // One request (the stream has left out any Range header: the view
  // answers whole).
  bool Serve(socket_t socket) {
    const StreamLimits limits{BoundedTaskQueue::HandedInMs() + kRequestArrivalMs,
                              kLargestRequestHeadBytes + kLargestRequestBytes, kWriteTimeoutMs,
                              kLongestRequestLineBytes, kLargestRequestHeadBytes};
    GuardedSocketStream stream(socket, limits, stopping_);
    bool closed = false;
    return process_request(stream, true, closed, nullptr);
  }

  const std::atomic<bool>& stopping_;
  std::string trusted_proxy_;
  AddressCounts address_counts_{kMostConnectionsPerAddress};
};

}  // namespace

struct RemoteViewServer::Impl {
  explicit Impl(RemoteViewShared& shared_parts) : shared(shared_parts) {}

  RemoteViewShared& shared;
  // Set once at the stop; every connection's wait looks at it.
  std::atomic<bool> stop_flag{false};
  GuardedHttpServer http{stop_flag};
  std::thread thread;
  int port = 0;

  std::atomic<int> viewers{0};
  AddressCounts viewers_by_address{kMostViewersPerAddress};
  std::string trusted_proxy;
  int64_t longest_event_stream_ms = kLongestEventStreamMs;

  std::mutex stop_mutex;
  std::condition_variable stop_signal;
  bool stopping = false;

  std::mutex encode_mutex;
  std::shared_ptr<const EncodedScreen> encoded;

  void Routes();
  httplib::Server::HandlerResponse Refusal(const httplib::Request& request, httplib::Response& response);
  void Events(const httplib::Request& request, httplib::Response& response);
  bool StreamTurn(ViewerStream& stream, httplib::DataSink& sink);
  void ScreenPng(httplib::Response& response);
  void Keys(const httplib::Request& request, httplib::Response& response);

  // Sleeps, but not past the stop. False when the server stops.
  bool Pause(int64_t ms) {
    std::unique_lock lock(stop_mutex);
    return !stop_signal.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
  }
  bool Stopping() {
    std::lock_guard lock(stop_mutex);
    return stopping;
  }

  // The PNG of the latest copy of the screen, encoded once for all viewers.
  std::shared_ptr<const EncodedScreen> Encoded() {
    const std::shared_ptr<const MirroredScreen> screen = shared.mirror.Screen();
    if (!screen) return nullptr;
    std::lock_guard lock(encode_mutex);
    if (encoded && encoded->frame == screen->frame) return encoded;
    std::string error;
    std::string png = EncodePalettePng(screen->width, screen->height, screen->pixels, screen->palette, error);
    if (png.empty()) return nullptr;
    encoded = std::make_shared<const EncodedScreen>(EncodedScreen{screen->frame, std::move(png)});
    return encoded;
  }
};

// What the view refuses before reading a request's body or answering it:
// a body sent in chunks (the only body the view takes, a key list, has a
// length) or in a form's parts, and a request for another site's name or
// from another site's page.
httplib::Server::HandlerResponse RemoteViewServer::Impl::Refusal(const httplib::Request& request,
                                                                 httplib::Response& response) {
  const Requester requester = RequesterOf(request, trusted_proxy);
  if (!requester.refusal.empty()) {
    SetCommonHeaders(response);
    Answer(response, 400, requester.refusal);
    return httplib::Server::HandlerResponse::Handled;
  }
  // Two lengths: which one a proxy in front takes is anyone's guess, and a
  // request smuggled behind the other is what that guess is for.
  if (request.get_header_value_count("Content-Length") > 1) {
    SetCommonHeaders(response);
    Answer(response, 400, "one Content-Length, please");
    return httplib::Server::HandlerResponse::Handled;
  }
  if (request.has_header("Transfer-Encoding")) {
    SetCommonHeaders(response);
    Answer(response, 411, "send the body with a Content-Length; chunked bodies are not taken");
    return httplib::Server::HandlerResponse::Handled;
  }
  // The library would take a form's parts apart with costly patterns; a
  // key list is plain text.
  if (request.get_header_value("Content-Type").rfind("multipart/", 0) == 0) {
    SetCommonHeaders(response);
    Answer(response, 415, "send the keys as plain text");
    return httplib::Server::HandlerResponse::Handled;
  }
  RemoteRequestSite site;
  site.scheme = requester.scheme;
  site.host = request.get_header_value("Host");
  site.has_origin = request.has_header("Origin");
  site.origin = request.get_header_value("Origin");
  if (const std::string why = shared.rules->RefusedSite(site); !why.empty()) {
    SetCommonHeaders(response);
    Answer(response, 403, why);
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void RemoteViewServer::Impl::Routes() {
  http.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) { return Refusal(request, response); });
  http.Get("/", [this](const httplib::Request&, httplib::Response& response) {
    SetCommonHeaders(response);
    // The page runs only its own script and may not be framed by another
    // site, which could otherwise trick a user into typing on the console.
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; img-src 'self'; script-src 'unsafe-inline'; "
                        "style-src 'unsafe-inline'; frame-ancestors 'none'");
    response.set_header("X-Frame-Options", "DENY");
    response.set_content(shared.rules->Page(), "text/html; charset=utf-8");
  });
  http.Get("/screen.png", [this](const httplib::Request&, httplib::Response& response) { ScreenPng(response); });
  http.Get("/status.json", [this](const httplib::Request&, httplib::Response& response) {
    SetCommonHeaders(response);
    const std::string state = shared.mirror.State();
    response.set_content(state.empty() ? "{}" : state, "application/json");
  });
  http.Get("/events", [this](const httplib::Request& request, httplib::Response& response) { Events(request, response); });
  http.Post("/keys", [this](const httplib::Request& request, httplib::Response& response) { Keys(request, response); });
}

void RemoteViewServer::Impl::ScreenPng(httplib::Response& response) {
  SetCommonHeaders(response);
  const std::shared_ptr<const EncodedScreen> screen = Encoded();
  if (!screen) {
    Answer(response, 503, "no screen yet");
    return;
  }
  response.set_header("X-Screen-Frame", std::to_string(screen->frame));
  response.set_content(screen->png, "image/png");
}

void RemoteViewServer::Impl::Events(const httplib::Request& request, httplib::Response& response) {
  SetCommonHeaders(response);
  // One address holds a few places at most, so the others keep theirs.
  const std::string address = RequesterOf(request, trusted_proxy).address;
  if (!viewers_by_address.Enter(address)) {
    Answer(response, 503, "too many viewers from this address at once");
    return;
  }
  if (viewers.fetch_add(1) >= kMostViewers) {
    --viewers;
    viewers_by_address.Leave(address);
    Answer(response, 503, "too many viewers at once");
    return;
  }
  auto place = std::make_shared<ViewerPlace>(viewers, viewers_by_address, address);
  auto stream = std::make_shared<ViewerStream>();
  response.set_chunked_content_provider(
      "text/event-stream",
      [this, place, stream](std::size_t, httplib::DataSink& sink) { return StreamTurn(*stream, sink); });
}

// One turn of a viewer's stream: waits for a change of the screen or the
// state and sends what is new. A viewer gets the latest screen, at most one
// every kFrameIntervalMs; copies made in between are skipped.
bool RemoteViewServer::Impl::StreamTurn(ViewerStream& stream, httplib::DataSink& sink) {
  std::string out;
  if (!stream.started) {
    stream.started = true;
    stream.started_ms = MonotonicMs();
    stream.changes_seen = shared.mirror.Changes();
    out = "retry: 3000\n\n";
  } else {
    const int64_t left_ms = stream.started_ms + longest_event_stream_ms - MonotonicMs();
    stream.changes_seen = shared.mirror.WaitForChange(stream.changes_seen, std::clamp<int64_t>(left_ms, 0, kHeartbeatMs));
  }
  if (Stopping() || shared.mirror.Closed()) return false;
  // Long enough: the place comes free, and a page still watching opens a
  // new stream at once.
  if (MonotonicMs() - stream.started_ms >= longest_event_stream_ms) return false;
  std::shared_ptr<const MirroredScreen> screen = shared.mirror.Screen();
  if (screen && screen->frame != stream.frame_sent) {
    const int64_t early_ms = stream.frame_sent_ms + kFrameIntervalMs - MonotonicMs();
    if (stream.frame_sent != 0 && early_ms > 0) {
      if (!Pause(early_ms)) return false;
      stream.changes_seen = shared.mirror.Changes();
      screen = shared.mirror.Screen();
    }
    out += ServerSentEvent("screen", std::to_string(screen->frame));
    stream.frame_sent = screen->frame;
    stream.frame_sent_ms = MonotonicMs();
  }
  if (std::string state = shared.mirror.State(); state != stream.state_sent) {
    out += ServerSentEvent("status", state.empty() ? "{}" : state);
    stream.state_sent = std::move(state);
  }
  const int64_t now = MonotonicMs();
  if (out.empty()) {
    if (now - stream.written_ms < kHeartbeatMs) return true;
    out = ": still here\n\n";
  }
  stream.written_ms = now;
  return sink.write(out.data(), out.size());
}

void RemoteViewServer::Impl::Keys(const httplib::Request& request, httplib::Response& response) {
  SetCommonHeaders(response);
  RemoteKeyRequest key_request;
  key_request.peer_address = RequesterOf(request, trusted_proxy).address;
  CurrentRemoteKeyGuard(key_request.screen_refusal, key_request.screen_lets_through);
  key_request.has_authorization = request.has_header("Authorization");
  key_request.authorization = request.get_header_value("Authorization");
  key_request.user_agent = request.get_header_value("User-Agent");
  key_request.body = request.body;
  const RemoteAnswer answer = shared.rules->AnswerKeys(key_request, [this](int64_t ms) { return Pause(ms); });
  if (answer.keys_entered > 0) shared.key_wake.Signal();
  Answer(response, answer.status, answer.text);
}

RemoteViewServer::RemoteViewServer(RemoteViewShared& shared) : impl_(std::make_unique<Impl>(shared)) {}

RemoteViewServer::~RemoteViewServer() { Stop(); }

std::string RemoteViewServer::Start(const RemoteViewSettings& settings) {
  const HostPort& address = settings.address;
  impl_->trusted_proxy = PlainAddress(settings.trusted_proxy);
  impl_->longest_event_stream_ms = settings.longest_event_stream_ms;
  impl_->http.SetTrustedProxy(impl_->trusted_proxy);
  httplib::Server& http = impl_->http;
  // A thread for every connection the view holds: a connection never waits
  // behind slow ones for a thread, and the slow ones are gone within the
  // time a request may take.
  http.new_task_queue = [] { return new BoundedTaskQueue(kMostConnections, kMostConnections); };
  http.set_socket_options(ListeningSocketOptions);
  http.set_payload_max_length(kLargestRequestBytes);
  impl_->Routes();
  if (address.port == 0) {
    impl_->port = http.bind_to_any_port(address.host);
  } else {
    impl_->port = http.bind_to_port(address.host, address.port) ? address.port : -1;
  }
  if (impl_->port <= 0) {
    impl_->port = 0;
    return "cannot listen there (the port is taken, or the address is not one of this machine's)";
  }
  impl_->http.AnswerOneRequestInMemory();
  impl_->thread = std::thread([&http] { http.listen_after_bind(); });
  // A stop that came before the server runs would not reach it.
  for (int waited_ms = 0; !http.is_running() && waited_ms < kStartWaitMs; ++waited_ms)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return {};
}

void RemoteViewServer::Stop() {
  impl_->stop_flag = true;
  {
    std::lock_guard lock(impl_->stop_mutex);
    impl_->stopping = true;
  }
  impl_->stop_signal.notify_all();
  impl_->http.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int RemoteViewServer::port() const { return impl_->port; }

}  // namespace platform
