// The console and a broker that does not take it: nobody listening, a
// server that answers garbage, a wrong password, a certificate signed by a
// CA the console was not told to trust. Each is told to the operator once
// (the notice and its reason in the service log) and tried again with
// pauses; nothing is published
// around TLS. Also the settings the console refuses at start-up, and the
// console without ZELO_MQTT, which publishes nothing.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <mosquitto.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "console_session.h"
#include "support/fake_mqtt_broker.h"
#include "support/mqtt_broker.h"
#include "support/mqtt_listener.h"
#include "support/network.h"

namespace e2e {
namespace {

constexpr const char* kPassword = "geheim-7431";
// The status line of every screen.
constexpr int kStatusLineId = 131;

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Whether an object other than the status line shows the text: a box.
bool ShownOffTheStatusLine(const ScreenDump& dump, const std::string& text) {
  for (const ShownObject& object : dump.objects)
    if (object.id != kStatusLineId && object.text.find(text) != std::string::npos) return true;
  return false;
}

// Answers every connection with bytes that are no MQTT and keeps it open.
class GarbageServer {
 public:
  GarbageServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 8);
    thread_ = std::thread([this] {
      for (;;) {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        static constexpr char kAnswer[] = "\xFF\xFF\xFF\xFF\xFFHTTP/1.1 400 Bad Request\r\n\r\n";
        if (write(client, kAnswer, sizeof kAnswer - 1) < 0) {}
        clients_.push_back(client);
      }
    });
  }
  ~GarbageServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    for (int client : clients_) close(client);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::vector<int> clients_;
};

// ------------------------------------------------------- refusals

struct RefusalCase {
  const char* name;
  const char* notice;
  // Sets up the far end in the directory; the console's settings.
  std::function<std::map<std::string, std::string>(const std::string& directory)> far_end;
  bool retried_soon;  // tried again within seconds (else it waits a minute)
  const char* reason = nullptr;  // in the service log's words, when the case names one
};

class BrokerRefusals : public testing::TestWithParam<RefusalCase> {};

// The far ends live as long as the test; kept here by the cases' setup.
std::unique_ptr<test_support::MqttBroker> broker;
std::unique_ptr<GarbageServer> garbage;
std::unique_ptr<test_support::TestCertificates> certificates;

TEST_P(BrokerRefusals, ToldOnceAndTriedAgainLater) {
  const RefusalCase& refusal = GetParam();
  ConsoleSession session;
  test_support::TempDir far_dir;
  const auto environment = refusal.far_end(far_dir.path());
  session.Start("await end\nquit\n", {}, environment);
  const std::string output_path = session.SessionFile("console-output.txt");
  ASSERT_TRUE(test_support::WaitUntil(
      20000, [&] { return test_support::ReadFileText(output_path).find(refusal.notice) != std::string::npos; }))
      << test_support::ReadFileText(output_path);
  if (refusal.retried_soon) {
    // Three more attempts (1 s, 2 s and 4 s apart), still told once.
    EXPECT_TRUE(test_support::WaitUntil(
        15000, [&] { return Occurrences(test_support::ReadFileText(output_path), "connection failed") >= 4; }));
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_EQ(Occurrences(test_support::ReadFileText(output_path), "connection failed"), 1u);
    EXPECT_EQ(broker->ConnectionAttempts(), 1);
  }
  session.Go("end");
  const auto run = session.Finish();
  EXPECT_EQ(Occurrences(run.output, refusal.notice), 1u) << run.output;
  if (refusal.reason != nullptr) {
    EXPECT_NE(run.output.find(refusal.reason), std::string::npos) << run.output;
  }
  EXPECT_EQ(run.output.find(kPassword), std::string::npos);
  // Nothing went out around the refusal.
  if (broker) {
    EXPECT_EQ(broker->Log().find(" as zelo-0-"), std::string::npos) << broker->Log();
  }
  broker.reset();
  garbage.reset();
}

std::map<std::string, std::string> NobodyListening(const std::string&) {
  return {{"ZELO_MQTT", "mqtt://127.0.0.1:" + std::to_string(test_support::FreeLoopbackPort())}};
}

std::map<std::string, std::string> AnswersGarbage(const std::string&) {
  garbage = std::make_unique<GarbageServer>();
  return {{"ZELO_MQTT", "mqtt://127.0.0.1:" + std::to_string(garbage->port())}};
}

std::map<std::string, std::string> WrongPassword(const std::string& directory) {
  broker = std::make_unique<test_support::MqttBroker>(directory, test_support::BrokerSettings{"plant", "right-one"});
  return {{"ZELO_MQTT", broker->Url()}, {"ZELO_MQTT_USER", "plant"}, {"ZELO_MQTT_PASSWORD", kPassword}};
}

std::map<std::string, std::string> UntrustedCertificate(const std::string& directory) {
  certificates = std::make_unique<test_support::TestCertificates>(test_support::MakeTestCertificates(directory));
  broker = std::make_unique<test_support::MqttBroker>(directory,
                                                      test_support::BrokerSettings{"", "", certificates.get()});
  return {{"ZELO_MQTT", "mqtts://127.0.0.1:" + std::to_string(broker->port())},
          {"ZELO_MQTT_CA", certificates->other_ca_file}};
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BrokerRefusals,
    testing::Values(
        RefusalCase{"NobodyListening", "MQTT-broker weigert de verbinding of is onbereikbaar", NobodyListening, true},
        RefusalCase{"Garbage", "MQTT-broker geeft een ongeldig antwoord", AnswersGarbage, true},
        RefusalCase{"WrongPassword", "MQTT-broker weigert gebruikersnaam of wachtwoord", WrongPassword, false},
        RefusalCase{"UntrustedCertificate", "MQTT-broker: TLS mislukt, certificaat niet vertrouwd",
                    UntrustedCertificate, true, "certificate verify failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// With the CA that signed the broker's certificate and the right password,
// the state goes out over TLS.
TEST(PlantPublishingTlsE2E, TrustedBrokerWithPasswordGetsTheState) {
  ConsoleSession session;
  test_support::TempDir far_dir;
  const auto made = test_support::MakeTestCertificates(far_dir.path());
  test_support::MqttBroker tls_broker(far_dir.path(), {"plant", kPassword, &made});
  test_support::ListenerSettings reader;
  reader.port = tls_broker.port();
  reader.ca_file = made.ca_file;
  reader.user = "plant";
  reader.password = kPassword;
  test_support::MqttListener listener(reader);
  session.Start("await end\nquit\n", {},
                {{"ZELO_MQTT", "mqtts://127.0.0.1:" + std::to_string(tls_broker.port())},
                 {"ZELO_MQTT_CA", made.ca_file},
                 {"ZELO_MQTT_USER", "plant"},
                 {"ZELO_MQTT_PASSWORD", kPassword}});
  EXPECT_TRUE(listener.WaitFor([](const auto& messages) {
    for (const auto& message : messages)
      if (message.topic == "zelo/0/state") return true;
    return false;
  }, 20000));
  session.Go("end");
  const auto run = session.Finish();
  EXPECT_EQ(run.output.find(kPassword), std::string::npos);
}

// ------------------------------------------------------- silence

// A server that takes the connection and never answers CONNECT: after the
// wait for the CONNACK the operator is told on the status line (no box over
// the main screen) and the console connects afresh.
TEST(PlantBrokerSilenceE2E, NoAnswerToConnectIsToldAndTriedAgain) {
  constexpr const char* kNotice = "MQTT-broker antwoordt niet";
  ConsoleSession session;
  test_support::FakeMqttBroker mute(test_support::FakeBrokerManner::NeverAnswersConnect);
  session.Start(std::string("until ") + kNotice + "\ndump told\nawait end\nquit\n", {},
                {{"ZELO_MQTT", mute.Url()}});
  const ScreenDump told = session.WaitForDump("told", 60000);
  EXPECT_NE(told.Find(kStatusLineId).text.find(kNotice), std::string::npos) << told.Find(kStatusLineId).text;
  EXPECT_FALSE(ShownOffTheStatusLine(told, kNotice)) << "a box over the main screen";
  EXPECT_TRUE(test_support::WaitUntil(30000, [&] { return mute.Connects() >= 2; }));
  session.Go("end");
  const auto run = session.Finish();
  EXPECT_NE(run.output.find("no answer to CONNECT"), std::string::npos) << run.output;
}

// The console's resident memory in kB (VmRSS), 0 when it cannot be read.
int64_t ResidentKb(pid_t pid) {
  const std::string status = test_support::ReadFileText("/proc/" + std::to_string(pid) + "/status");
  const auto at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + 6);
}

// Something on the port that answers CONNECT and then sends the header of a
// PUBLISH announcing 256 MB, whose bytes follow a few at a time: over plain
// TCP, and over TLS with a certificate the console trusts. The console needs
// nothing of that size: it refuses the packet at its header and connects
// afresh (to the same thing, again and again); its memory stays as it was,
// and it goes on polling the unit.
class HugePacket : public testing::TestWithParam<bool> {};

TEST_P(HugePacket, IsRefusedAtItsHeader) {
  const bool tls = GetParam();
  ConsoleSession session;
  test_support::TempDir far_dir;
  std::unique_ptr<test_support::TestCertificates> made;
  if (tls) made = std::make_unique<test_support::TestCertificates>(test_support::MakeTestCertificates(far_dir.path()));
  test_support::FakeMqttBroker huge(test_support::FakeBrokerManner::AnnouncesHugePacket, 0, 1, made.get());
  huge.Hold();
  std::map<std::string, std::string> environment = {{"ZELO_MQTT", huge.Url()}};
  if (tls) environment["ZELO_MQTT_CA"] = made->ca_file;
  session.Start("await end\nquit\n", {}, environment);
  const auto polls = [&] { return session.sim().TraceLines("RX 31 01").size(); };
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return polls() >= 5; }));
  const int64_t before_kb = ResidentKb(session.pid());
  ASSERT_GT(before_kb, 0);
  const std::size_t polls_before = polls();
  huge.Release();
  int64_t most_kb = before_kb;
  const bool reconnected = test_support::WaitUntil(30000, [&] {
    most_kb = std::max(most_kb, ResidentKb(session.pid()));
    return huge.Connects() >= 3;
  });
  most_kb = std::max(most_kb, ResidentKb(session.pid()));
  EXPECT_TRUE(reconnected) << huge.BytesDribbled() << " bytes of the huge packet sent";
  EXPECT_LT(most_kb - before_kb, 8 * 1024) << "kB more than before: " << most_kb - before_kb;
  EXPECT_GT(polls(), polls_before + 5) << "the unit was no longer polled";
  session.Go("end");
  const auto run = session.Finish();
  EXPECT_NE(run.output.find("MQTT-broker geeft een ongeldig antwoord"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("268435455"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(PlantBrokerSilenceE2E, HugePacket, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "OverTls" : "Plain"); });

// ------------------------------------------------------- what a broker sends unasked

// A broker (or anything on the path of a plain connection) that sends QoS 2
// PUBLISH packets as fast as they go: the console subscribes to nothing of
// the kind, takes none of them in (libmosquitto would keep each until the
// broker released it, and answer it with PUBREC), drops the connection after
// a few and connects afresh; its memory stays as it was and the unit is
// polled throughout.
TEST(PlantBrokerFloodE2E, PublishesNobodyAskedForAreDroppedAndTheConnectionEnded) {
  ConsoleSession session;
  test_support::FakeMqttBroker flood(test_support::FakeBrokerManner::FloodsQos2Publishes);
  flood.Hold();
  session.Start("await end\nquit\n", {}, {{"ZELO_MQTT", flood.Url()}});
  const auto polls = [&] { return session.sim().TraceLines("RX 31 01").size(); };
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return polls() >= 5; }));
  const int64_t before_kb = ResidentKb(session.pid());
  ASSERT_GT(before_kb, 0);
  const std::size_t polls_before = polls();
  flood.Release();
  int64_t most_kb = before_kb;
  const bool reconnected = test_support::WaitUntil(30000, [&] {
    most_kb = std::max(most_kb, ResidentKb(session.pid()));
    return flood.Connects() >= 4;
  });
  most_kb = std::max(most_kb, ResidentKb(session.pid()));
  EXPECT_TRUE(reconnected) << flood.Flooded() << " packets sent";
  EXPECT_EQ(flood.PubrecsReceived(), 0) << "QoS 2 packets were taken in";
  EXPECT_LT(most_kb - before_kb, 8 * 1024) << "kB more than before: " << most_kb - before_kb;
  EXPECT_GT(polls(), polls_before + 5) << "the unit was no longer polled";
  session.Go("end");
  const auto run = session.Finish();
  EXPECT_NE(run.output.find("never asked for (PUBLISH, QoS 2)"), std::string::npos) << run.output;
  EXPECT_EQ(Occurrences(run.output, "mqtt: MQTT-broker geeft een ongeldig antwoord"), 1u) << run.output;
}

// ------------------------------------------------------- client id and machine number

void InitialiseMosquitto() {
  static const int initialised = mosquitto_lib_init();
  (void)initialised;
}

// A client of the test connects with the id given, stays a moment and
// leaves, as a "mosquitto_sub -i ID" of a second would.
void ConnectBrieflyAs(int port, const std::string& client_id) {
  InitialiseMosquitto();
  mosquitto* client = mosquitto_new(client_id.c_str(), true, nullptr);
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(mosquitto_connect(client, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
  for (int turn = 0; turn < 10; ++turn) mosquitto_loop(client, 50, 1);
  mosquitto_disconnect(client);
  mosquitto_loop(client, 50, 1);
  mosquitto_destroy(client);
}

// Publishes a retained message, as another console would its status.
void PublishRetained(int port, const std::string& topic, const std::string& payload) {
  InitialiseMosquitto();
  mosquitto* client = mosquitto_new("another-console", true, nullptr);
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(mosquitto_connect(client, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
  ASSERT_EQ(mosquitto_publish(client, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                              true),
            MOSQ_ERR_SUCCESS);
  for (int turn = 0; turn < 10; ++turn) mosquitto_loop(client, 50, 1);
  mosquitto_disconnect(client);
  mosquitto_loop(client, 50, 1);
  mosquitto_destroy(client);
}

// The client ids the broker took, in order ("... as ID (p2, c1, k30).").
std::vector<std::string> ClientIdsTaken(const std::string& log) {
  std::vector<std::string> ids;
  for (auto at = log.find("New client connected from"); at != std::string::npos;
       at = log.find("New client connected from", at + 1)) {
    const auto as = log.find(" as ", at);
    const auto end = log.find(" (", as);
    if (as != std::string::npos && end != std::string::npos) ids.push_back(log.substr(as + 4, end - as - 4));
  }
  return ids;
}

// Someone takes the console's client id again and again (a loop of
// one-second "mosquitto_sub -i ID"). The console's id is its machine number
// and its installation's identity; each takeover drops it and it connects
// again, and the operator hears of it once, on the status line, never in a
// box that would eat the next key.
TEST(PlantClientIdE2E, RepeatedTakeoversAreToldOnceAndNeverInABox) {
  ConsoleSession session;
  test_support::TempDir far_dir;
  test_support::MqttBroker broker(far_dir.path());
  session.Start("await taken\ndump after\nF3\ndump info\nEsc\nawait end\nquit\n", {}, {{"ZELO_MQTT", broker.Url()}});
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return !ClientIdsTaken(broker.Log()).empty(); })) << broker.Log();
  const std::string client_id = ClientIdsTaken(broker.Log()).front();
  EXPECT_TRUE(client_id.starts_with("zelo-0-")) << client_id;
  EXPECT_EQ(client_id, "zelo-0-" + test_support::ReadFileText(session.VxworkFile("installation.id")).substr(0, 12));
  for (int takeover = 0; takeover < 6; ++takeover) {
    const std::size_t taken = ClientIdsTaken(broker.Log()).size();
    ConnectBrieflyAs(broker.port(), client_id);
    // The console connects again after its pause.
    ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return ClientIdsTaken(broker.Log()).size() >= taken + 2; }))
        << broker.Log();
  }
  session.Go("taken");
  const ScreenDump after = session.WaitForDump("after");
  EXPECT_FALSE(ShownOffTheStatusLine(after, "MQTT")) << "a box over the main screen";
  // F3 reached the main screen: the Info window opened.
  const ScreenDump info = session.WaitForDump("info");
  EXPECT_FALSE(info.Shows(after.Find(kStatusLineId).text) && info.objects.size() == after.objects.size());
  EXPECT_NE(info.objects.size(), after.objects.size()) << "F3 was eaten";
  session.Go("end");
  const auto run = session.Finish();
  EXPECT_EQ(Occurrences(run.output, "mqtt: MQTT: client-id " + client_id + " ook elders in gebruik"), 1u)
      << run.output;
  EXPECT_LE(Occurrences(run.output, "mqtt: MQTT-broker heeft de verbinding verbroken"), 1u) << run.output;
}

// Another console with the same machine number on the broker: its retained
// status names another installation online. The console says so, once.
TEST(PlantClientIdE2E, AnotherConsoleOfTheSameMachineNumberIsTold) {
  ConsoleSession session;
  test_support::TempDir far_dir;
  test_support::MqttBroker broker(far_dir.path());
  PublishRetained(broker.port(), "zelo/0/status", R"({"status":"online","installation":"0123456789ab"})");
  session.Start("await end\nquit\n", {}, {{"ZELO_MQTT", broker.Url()}});
  const std::string output_path = session.SessionFile("console-output.txt");
  constexpr const char* kNotice = "MQTT: machinenummer 0 ook in gebruik door een andere console";
  EXPECT_TRUE(test_support::WaitUntil(
      20000, [&] { return test_support::ReadFileText(output_path).find(kNotice) != std::string::npos; }))
      << test_support::ReadFileText(output_path);
  // Its own status names its own installation, which it does not take for
  // another console's.
  EXPECT_TRUE(test_support::WaitUntil(10000, [&] {
    return test_support::RetainedMessage(broker.port(), "zelo/0/status").find("online") != std::string::npos &&
           test_support::RetainedMessage(broker.port(), "zelo/0/status").find("0123456789ab") == std::string::npos;
  }));
  session.Go("end");
  const auto run = session.Finish();
  EXPECT_EQ(Occurrences(run.output, kNotice), 1u) << run.output;
  EXPECT_NE(run.output.find("installation 0123456789ab online"), std::string::npos) << run.output;
}

// ------------------------------------------------------- settings

bool HasOutboxTable(const std::string& database) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'mqtt_outbox'", -1, &statement, nullptr);
  const bool found = statement != nullptr && sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return found;
}

TEST(PlantPublishingSettingsE2E, WithoutZeloMqttNothingIsPublished) {
  ConsoleSession session;
  session.Start("wait 2000\nquit\n", {}, {{"ZELO_MQTT_USER", "plant"}, {"ZELO_MQTT_PASSWORD", kPassword}});
  const auto run = session.Finish();
  EXPECT_EQ(run.output.find("mqtt"), std::string::npos) << run.output;
  EXPECT_FALSE(HasOutboxTable(session.VxworkFile("production.db")));
}

struct SettingsCase {
  const char* name;
  std::map<std::string, std::string> environment;
  const char* stop_text;
};

class RefusedSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(RefusedSettings, EndTheConsoleWithTheReasonAndNoPassword) {
  ConsoleSession session;
  session.Start("wait 3000\nquit\n", {}, GetParam().environment);
  const auto run = session.Finish();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find(GetParam().stop_text), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(kPassword), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedSettings,
    testing::Values(
        SettingsCase{"NotMqtt", {{"ZELO_MQTT", "http://broker:1883"}},
                     "ZELO_MQTT: must start with mqtt:// or mqtts://"},
        SettingsCase{"PasswordInTheAddress", {{"ZELO_MQTT", std::string("mqtt://plant:") + kPassword + "@broker"}},
                     "ZELO_MQTT: no user name or password in the address"},
        SettingsCase{"PortOutOfRange", {{"ZELO_MQTT", "mqtt://broker:65536"}},
                     "ZELO_MQTT: the port must be a number from 1 to 65535"},
        SettingsCase{"CaWithoutTls",
                     {{"ZELO_MQTT", "mqtt://127.0.0.1:1883"}, {"ZELO_MQTT_CA", "/etc/hostname"}},
                     "ZELO_MQTT_CA is set, but ZELO_MQTT is not an mqtts:// address"},
        SettingsCase{"MissingCa",
                     {{"ZELO_MQTT", "mqtts://127.0.0.1:8883"}, {"ZELO_MQTT_CA", "/nonexistent/ca.crt"}},
                     "ZELO_MQTT_CA: no file /nonexistent/ca.crt"},
        SettingsCase{"PasswordWithoutUser",
                     {{"ZELO_MQTT", "mqtt://127.0.0.1:1883"}, {"ZELO_MQTT_PASSWORD", kPassword}},
                     "ZELO_MQTT_PASSWORD is set without ZELO_MQTT_USER"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
