/*
 * Test helpers that run the openssl and mosquitto programs. MakeTestCertificates makes two CAs and
 * a server certificate signed by the first. MqttBroker writes a mosquitto configuration into the
 * test's directory, starts the broker, and decides that it listens by the " running" lines its log
 * file gains; it ends the broker with a signal. Log and ConnectionAttempts read the whole log file
 * again on every call.
 */
#include "support/mqtt_broker.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "support/network.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace test_support {

namespace {

// Runs a program in `directory` with stdout and stderr going to one file there. It throws with
// that file's text unless WaitForExit, given 30000 ms, returns 0.
void Run(const std::vector<std::string>& argv, const std::string& directory) {
  const std::string output = directory + "/tool-output.txt";
  const pid_t pid = StartProgram(argv, {}, output, output, directory);
  if (WaitForExit(pid, 30000) != 0) throw std::runtime_error(argv[0] + " failed: " + ReadFileText(output));
}


// Searches again from one past each match, so overlapping matches count: "aa" occurs twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TestCertificates MakeTestCertificates(const std::string& directory) {
  TestCertificates made{directory + "/ca.crt", directory + "/other-ca.crt", directory + "/server.crt",
                        directory + "/server.key"};
  std::ofstream(directory + "/server.ext") << "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost\n";
  const std::vector<std::string> ec_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  // Puts the unencrypted P-256 key options after "openssl req", at index 2.
  auto with_key = [&ec_key](std::vector<std::string> argv) {
    argv.insert(argv.begin() + 2, ec_key.begin(), ec_key.end());
    return argv;
  };
  Run(with_key({"openssl", "req", "-x509", "-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj",
                "/CN=zelo test CA"}),
      directory);
  Run(with_key({"openssl", "req", "-x509", "-keyout", "other-ca.key", "-out", "other-ca.crt", "-days", "2",
                "-subj", "/CN=some other CA"}),
      directory);
  // With no -x509, this makes a key and a signing request, which the next step signs with ca.key.
  // other-ca.crt signs nothing.
  Run(with_key({"openssl", "req", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}),
      directory);
  Run({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
       "-out", "server.crt", "-days", "2", "-extfile", "server.ext"},
      directory);
  return made;
}

// The port is picked once here, so every Start after a Kill or Stop listens on the same port.
MqttBroker::MqttBroker(const std::string& directory, const BrokerSettings& settings)
    : directory_(directory), config_(directory + "/mosquitto.conf"), port_(FreeLoopbackPort()) {
  std::ofstream config(config_);
  // Started by root, the broker would become user "mosquitto", who may not
  // write in the test's directory: it stays whoever runs the tests.
  if (const passwd* user = getpwuid(getuid()); user != nullptr) config << "user " << user->pw_name << "\n";
  config << "listener " << port_ << " 127.0.0.1\n"
         << "persistence true\n"
         << "persistence_location " << directory_ << "/\n"
         // Every change on disk at once: a killed broker comes back with
         // the sessions and queues it had.
         << "autosave_interval 1\n"
         << "autosave_on_changes true\n"
         << "log_dest file " << directory_ << "/broker.log\n"
         << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
         << "connection_messages true\n";
  if (settings.user.empty()) {
    config << "allow_anonymous true\n";
  } else {
    // -c creates the password file anew with this one user.
    Run({"mosquitto_passwd", "-b", "-c", directory_ + "/passwords", settings.user, settings.password}, directory_);
    config << "allow_anonymous false\npassword_file " << directory_ << "/passwords\n";
  }
  if (settings.tls != nullptr)
    config << "cafile " << settings.tls->ca_file << "\ncertfile " << settings.tls->server_certificate
           << "\nkeyfile " << settings.tls->server_key << "\n";
  config.close();
  Start();
}

MqttBroker::~MqttBroker() { Kill(); }

std::string MqttBroker::Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

// Does nothing while a started broker is still recorded. The log file is read before the start, so
// only a " running" line beyond the old count marks this start. Start throws if none comes within
// 10 s or if the process has ended.
void MqttBroker::Start() {
  if (pid_ > 0) return;
  const std::string output = directory_ + "/broker-output.txt";
  // The broker says it runs once its listeners are open; a probe of the
  // port would count as a client in its log.
  const std::size_t runs = Count(Log(), " running");
  pid_ = StartProgram({"mosquitto", "-c", config_}, {}, output, output);
  if (!WaitUntil(10000, [&] { return Count(Log(), " running") > runs || !StillRunning(pid_); }) ||
      !StillRunning(pid_))
    throw std::runtime_error("mosquitto did not start: " + ReadFileText(output) + Log());
}

void MqttBroker::Kill() { EndWith(SIGKILL); }

void MqttBroker::Stop() { EndWith(SIGTERM); }

void MqttBroker::EndWith(int signal_number) {
  if (pid_ <= 0) return;
  kill(pid_, signal_number);
  // A broker that does not end by itself is killed with its group.
  WaitForExit(pid_, 10000);
  // pid_ is cleared whatever the wait gave, so a later Start launches a new broker.
  pid_ = -1;
}

std::string MqttBroker::Log() const { return ReadFileText(directory_ + "/broker.log"); }

int MqttBroker::ConnectionAttempts() const { return static_cast<int>(Count(Log(), "New connection from")); }

}  // namespace test_support
