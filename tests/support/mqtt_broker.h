// A real Mosquitto broker for tests: Debian's `mosquitto`, on a free
// loopback port, with a configuration written for the test (anonymous or
// with a password file, plain or TLS), persistence on, so that a listener's
// session and its queued messages outlive a broker that is killed and
// started again. Also the TLS certificates such a broker needs, made with
// the `openssl` program.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

// A CA and a server certificate for 127.0.0.1 signed by it, and a second CA
// that signed nothing of this broker.
struct TestCertificates {
  std::string ca_file;
  std::string other_ca_file;
  std::string server_certificate;
  std::string server_key;
};
TestCertificates MakeTestCertificates(const std::string& directory);

struct BrokerSettings {
  std::string user;  // with a user, anonymous clients are refused
  std::string password;
  const TestCertificates* tls = nullptr;  // a TLS listener
};

class MqttBroker {
 public:
  // Started at once on a free port, which stays its port across restarts.
  MqttBroker(const std::string& directory, const BrokerSettings& settings = {});
  ~MqttBroker();
  MqttBroker(const MqttBroker&) = delete;
  MqttBroker& operator=(const MqttBroker&) = delete;

  int port() const { return port_; }
  std::string Url() const;
  // Starts it and waits until it listens.
  void Start();
  // Ends it at once (SIGKILL), as a crash or a pulled cable would.
  void Kill();
  // Ends it as its service would (SIGTERM): it writes its sessions and
  // queues to disk first, so a reader's subscription outlives the stop.
  void Stop();
  // The broker's log so far; "New connection from" lines count attempts.
  std::string Log() const;
  int ConnectionAttempts() const;

 private:
  void EndWith(int signal_number);

  std::string directory_;
  std::string config_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace test_support
