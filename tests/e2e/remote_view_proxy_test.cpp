// The browser view behind the TLS proxy the README sets up: nginx with
// packaging/zelo-view-proxy.nginx (its certificate, key and ports those of
// the test), the console with ZELO_REMOTE_PROXY naming it. Browsers reach the
// view through the proxy only, all from its address: the view takes the
// page's scheme (https) and each browser's address from the proxy's
// headers, so the holder of the token types, and a stranger guessing beside
// it waits alone.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "console_session.h"
#include "support/mqtt_broker.h"
#include "support/network.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {
namespace {

constexpr const char* kToken = "e2e-proxy-token-0123456789";
constexpr int kInfoTitle = 327;

// The README's server block with the test's certificate, key and ports, in
// an nginx.conf of the test's own (no daemon, everything in its directory).
std::string WriteNginxConfig(const test_support::TempDir& dir, const test_support::TestCertificates& made,
                             int proxy_port, int view_port) {
  std::ifstream source(std::string(ZELO_SOURCE_DIR) + "/packaging/zelo-view-proxy.nginx");
  std::stringstream text;
  text << source.rdbuf();
  std::string site = text.str();
  site = std::regex_replace(site, std::regex("listen 8443 ssl"), "listen 127.0.0.1:" + std::to_string(proxy_port) + " ssl");
  site = std::regex_replace(site, std::regex("/etc/zelo/view\\.crt"), made.server_certificate);
  site = std::regex_replace(site, std::regex("/etc/zelo/view\\.key"), made.server_key);
  site = std::regex_replace(site, std::regex("127\\.0\\.0\\.1:8080"), "127.0.0.1:" + std::to_string(view_port));
  std::ofstream(dir.file("zelo-view.conf")) << site;
  const std::string conf = dir.file("nginx.conf");
  std::ofstream(conf) << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir.file("nginx.pid")
                      << ";\nerror_log " << dir.file("error.log") << ";\nevents {}\nhttp {\n  access_log off;\n"
                      << "  client_body_temp_path " << dir.path() << ";\n  proxy_temp_path " << dir.path() << ";\n"
                      << "  include " << dir.file("zelo-view.conf") << ";\n}\n";
  return conf;
}

// A key request through the proxy from a browser at `from` (a loopback
// address of the test's choosing): the status, or -1.
int KeysThroughTheProxy(const test_support::TempDir& dir, const std::string& ca, int proxy_port,
                        const std::string& from, const std::string& token, const std::string& keys) {
  static std::atomic<int> calls{0};
  const std::string out = dir.file("curl-" + std::to_string(++calls) + ".txt");
  const std::string site = "https://127.0.0.1:" + std::to_string(proxy_port);
  const pid_t pid = test_support::StartProgram(
      {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--cacert", ca, "--interface", from, "-H",
       "Origin: " + site, "-H", "Authorization: Bearer " + token, "-H", "Content-Type: text/plain",
       "--data-binary", keys, site + "/keys"},
      {}, out, out);
  if (test_support::WaitForExit(pid, 30000) != 0) return -1;
  return std::atoi(test_support::ReadFileText(out).c_str());
}

TEST(RemoteViewBehindProxyE2E, TheHolderTypesOverHttpsAndAGuesserBesideItWaitsAlone) {
  if (!test_support::ProgramOnPath("nginx") || !test_support::ProgramOnPath("curl"))
    GTEST_SKIP() << "nginx and curl are not installed (scripts/install_deps.sh --test installs them)";
  test_support::TempDir far_dir;
  const auto made = test_support::MakeTestCertificates(far_dir.path());
  const int proxy_port = test_support::FreeLoopbackPort();
  const int view_port = test_support::FreeLoopbackPort();
  const std::string conf = WriteNginxConfig(far_dir, made, proxy_port, view_port);
  const pid_t nginx = test_support::StartProgram({"nginx", "-c", conf, "-p", far_dir.path(), "-e", far_dir.file("error.log")},
                                                 {}, far_dir.file("nginx.out"), far_dir.file("nginx.out"));
  test_support::ProcessGroupGuard nginx_guard(nginx);

  ConsoleSession session;
  session.SetEnvironment("ZELO_REMOTE", "127.0.0.1:" + std::to_string(view_port));
  session.SetEnvironment("ZELO_REMOTE_TOKEN", kToken);
  session.SetEnvironment("ZELO_REMOTE_PROXY", "127.0.0.1");
  session.Start("await typed\ndump after\nquit\n");
  // The view and the proxy answer.
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] {
    return KeysThroughTheProxy(far_dir, made.ca_file, proxy_port, "127.0.9.10", kToken, "Down") == 202;
  })) << test_support::ReadFileText(far_dir.file("error.log")) << test_support::ReadFileText(far_dir.file("nginx.out"));

  // A stranger guesses without pause from another browser behind the proxy.
  std::atomic<bool> guessing{true};
  std::atomic<int> guesses{0};
  std::thread guesser([&] {
    while (guessing) {
      KeysThroughTheProxy(far_dir, made.ca_file, proxy_port, "127.0.9.66", "wrong-token-0123456789", "Esc");
      ++guesses;
    }
  });
  ASSERT_TRUE(test_support::WaitUntil(30000, [&] { return guesses >= 2; }));
  int taken = 0;
  for (int i = 0; i < 5; ++i)
    taken += KeysThroughTheProxy(far_dir, made.ca_file, proxy_port, "127.0.9.10", kToken, "Down") == 202 ? 1 : 0;
  EXPECT_EQ(taken, 5) << "the guesser behind the same proxy kept the holder out";
  EXPECT_EQ(KeysThroughTheProxy(far_dir, made.ca_file, proxy_port, "127.0.9.10", kToken, "F3"), 202);
  guessing = false;
  guesser.join();
  session.Go("typed");
  EXPECT_EQ(session.WaitForDump("after").Find(kInfoTitle).text.substr(0, 4), "Info");
  EXPECT_EQ(session.Finish().exit_code, 1);
}

}  // namespace
}  // namespace e2e
