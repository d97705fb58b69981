/*
 * Wraps the console's key wait in the link's operator-wait interface and gives the link one static
 * instance of it.
 */
#include "app/keyboard_operator_wait.h"

#include "link/command_queue.h"
#include "link/console_link.h"
#include "platform/keyboard.h"
#include "ui/keyboard.h"

namespace app {
namespace {

class KeyboardWait final : public unit_link::OperatorWait {
 public:
  // The two waits differ only in the second argument to the key wait, and only WaitForEscape
  // returns its result.
  void Wait(int16_t hundredths) override { ui::WaitKeepingTypedKeys(hundredths, false); }
  bool WaitForEscape(int16_t hundredths) override { return ui::WaitKeepingTypedKeys(hundredths, true); }
  void HoldScript(bool hold) override { platform::HoldScriptedKeys(hold); }
  void HoldScriptedKeys(bool hold) override { platform::HoldScriptedKeysOnly(hold); }
};

}  // namespace

void UseKeyboardAsOperatorWait() {
  // Static, so the pointer the link keeps stays valid for the whole run.
  static KeyboardWait wait;
  unit_link::UseOperatorWait(&wait);
}

}  // namespace app
