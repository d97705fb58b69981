#include "link/console_link.h"

#include <memory>
#include <string>

#include "platform/error_stop.h"
#include "formats/switches.h"
#include "link/platform_link_port.h"
#include "platform/keyboard.h"
#include "ui/keyboard.h"

namespace unit_link {
namespace {

// The screens wait in the console's key wait; its poll hook runs the poll.
class KeyboardWait final : public OperatorWait {
 public:
  void Wait(int16_t hundredths) override { ui::WaitKeepingTypedKeys(hundredths, false); }
  bool WaitForEscape(int16_t hundredths) override { return ui::WaitKeepingTypedKeys(hundredths, true); }
  void HoldScript(bool hold) override { platform::HoldScriptedKeys(hold); }
  void HoldScriptedKeys(bool hold) override { platform::HoldScriptedKeysOnly(hold); }
};

struct ConsoleParts {
  PlatformLinkPort port;
  KeyboardWait wait;
  Link link{port, wait};
};

// Made once and never destroyed: the exit duties close the port, and the
// platform's wait may be gone by the time static objects are destroyed.
std::unique_ptr<ConsoleParts>& Parts() {
  static auto* parts = new std::unique_ptr<ConsoleParts>(std::make_unique<ConsoleParts>());
  return *parts;
}

bool exit_registered = false;

}  // namespace

Link& ConsoleLink() { return Parts()->link; }

void ResetConsoleLink() { Parts() = std::make_unique<ConsoleParts>(); }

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
