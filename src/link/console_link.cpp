#include "link/console_link.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/error_stop.h"
#include "formats/switches.h"
#include "link/platform_link_port.h"

namespace unit_link {
namespace {

// The wait of the console link's commands. The console puts its key wait
// here (app, at start-up), whose every turn runs the console's loop; until
// then, and where the link runs without screens, a wait that only turns the
// poll and sleeps on the port.
class ForwardingWait final : public OperatorWait {
 public:
  explicit ForwardingWait(LinkPort& port) : port_(port) {}
  void Use(OperatorWait* target) { target_ = target; }
  void Attach(Link& link) { link_ = &link; }

  void Wait(int16_t hundredths) override {
    if (target_ != nullptr) return target_->Wait(hundredths);
    const int64_t until = port_.NowMs() + hundredths * 10;
    do {
      link_->poll.Turn();
      port_.WaitForInput(static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(5, until - port_.NowMs()))));
    } while (port_.NowMs() < until);
  }
  bool WaitForEscape(int16_t hundredths) override {
    if (target_ != nullptr) return target_->WaitForEscape(hundredths);
    Wait(hundredths);
    return false;
  }
  void HoldScript(bool hold) override {
    if (target_ != nullptr) target_->HoldScript(hold);
  }
  void HoldScriptedKeys(bool hold) override {
    if (target_ != nullptr) target_->HoldScriptedKeys(hold);
  }

 private:
  LinkPort& port_;
  Link* link_ = nullptr;
  OperatorWait* target_ = nullptr;
};

struct ConsoleParts {
  ConsoleParts() { wait.Attach(link); }
  PlatformLinkPort port;
  ForwardingWait wait{port};
  Link link{port, wait};
};

// Made once and never destroyed: the exit duties close the port, and the
// platform's wait may be gone by the time static objects are destroyed.
std::unique_ptr<ConsoleParts>& Parts() {
  static auto* parts = new std::unique_ptr<ConsoleParts>(std::make_unique<ConsoleParts>());
  return *parts;
}

OperatorWait* operator_wait = nullptr;

bool exit_registered = false;

}  // namespace

Link& ConsoleLink() { return Parts()->link; }

void ResetConsoleLink() {
  Parts() = std::make_unique<ConsoleParts>();
  Parts()->wait.Use(operator_wait);
}

void UseOperatorWait(OperatorWait* wait) {
  operator_wait = wait;
  Parts()->wait.Use(wait);
}

void SerialOpen() {
  PlatformLinkPort& port = Parts()->port;
  const bool com2 = formats::switches.UseCom2 != 0;
  if (const std::string error = port.Open(com2); !error.empty()) platform::ErrorStop(error);
  ConsoleLink().serial.Opened();
  if (!exit_registered) {
    platform::RegisterExitFunction(SerialClose);
    exit_registered = true;
  }
}

void SerialClose() { Parts()->port.Close(); }

bool SerialIsOpen() { return Parts()->port.IsOpen(); }

}  // namespace unit_link
