// An X server of the test's own (Xvfb) for the console's SDL window, and
// the X clients (xdotool) that find the window and type and click into it
// as a person at the screen would.
#pragma once

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/console_runs.h"
#include "e2e/screen_picture.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {

// Generous: the X server, the window and a sanitizer build all start slowly
// on a loaded machine.
inline constexpr int kXTimeoutMs = 30000;
// The title the SDL backend gives the console's window.
inline constexpr const char* kWindowTitle = "^Zelo$";

struct ClientRun {
  int exit_code = -1;
  std::string output;
};

// Xvfb with one screen of width x height on a display number it picks
// itself (-displayfd writes it once the server takes connections). Stopped
// with its process group.
class XServer {
 public:
  XServer(const std::string& directory, int width, int height) : directory_(directory) {
    const std::string numbers = directory + "/xvfb-display.txt";
    const std::string messages = directory + "/xvfb-messages.txt";
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = test_support::StartProgram(
        {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {}, numbers, messages);
    const bool ready = test_support::WaitUntil(kXTimeoutMs, [&] {
      return test_support::ReadFileText(numbers).find('\n') != std::string::npos ||
             !test_support::StillRunning(pid_);
    });
    const std::string number = Trimmed(test_support::ReadFileText(numbers));
    if (ready && !number.empty()) {
      display_ = ":" + number;
    } else {
      error_ = "Xvfb did not start: " + test_support::ReadFileText(messages);
    }
  }
  ~XServer() { test_support::StopProcessGroup(pid_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  static bool ToolsPresent() { return test_support::ProgramOnPath("Xvfb") && test_support::ProgramOnPath("xdotool"); }

  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

  // Runs an X client on this display to its end.
  ClientRun RunClient(const std::vector<std::string>& argv, int timeout_ms = kXTimeoutMs) const {
    const std::string output = directory_ + "/client-output.txt";
    const pid_t pid = test_support::StartProgram(argv, {{"DISPLAY", display_}}, output,
                                                 directory_ + "/client-messages.txt");
    ClientRun run;
    run.exit_code = test_support::WaitForExit(pid, timeout_ms);
    run.output = test_support::ReadFileText(output);
    return run;
  }

  // The console's window once it is mapped, or "" when the console ended or
  // the time-out passed first.
  std::string WaitForWindow(pid_t console) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kXTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline && test_support::StillRunning(console)) {
      const ClientRun search = RunClient({"xdotool", "search", "--onlyvisible", "--name", kWindowTitle});
      const std::string found = Trimmed(search.output);
      // One window id a line; the console opens one window.
      if (search.exit_code == 0 && !found.empty()) return found.substr(0, found.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

  static std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
  }

 private:
  std::string directory_;
  std::string display_;
  std::string error_;
  pid_t pid_ = -1;
};

// The screen the window shows, as the console's browser view on the port
// serves it (a copy every 100 ms), kept in the file at `path`; not ok while
// the view does not answer.
inline ScreenPicture ScreenFromView(int view_port, const std::string& path) {
  httplib::Client client("127.0.0.1", view_port);
  client.set_read_timeout(10, 0);
  const auto result = client.Get("/screen.png");
  if (!result || result->status != 200) return {};
  std::ofstream(path, std::ios::binary) << result->body;
  return ReadScreenPicture(path);
}

// What a console needs to open its window on this X server, with the
// browser view on the port showing the test what the window shows.
inline std::map<std::string, std::string> WindowEnvironment(std::map<std::string, std::string> environment,
                                                            const std::string& display, int view_port) {
  environment["ZELO_DISPLAY"] = "sdl";
  environment["SDL_VIDEODRIVER"] = "x11";
  environment["DISPLAY"] = display;
  environment["ZELO_REMOTE"] = "127.0.0.1:" + std::to_string(view_port);
  return environment;
}

}  // namespace e2e
