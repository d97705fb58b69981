/*
 * Shows an error box over the given screen unless hand operation is on, and returns the hand flag.
 */
#include "screens/hand_mode_guard.h"

#include "screens/main_screen.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"

namespace screens {

int16_t RequireHandMode(ui::ScreenTable& under) {
  if (hand_mode == 0)
    ui::ShowMessageBox(under, ui::MessageText(ui::MSG_ERROR_TITLE), ui::MessageText(ui::MSG_HAND_ONLY), ui::BOX_OK);
  return hand_mode;
}

}  // namespace screens
