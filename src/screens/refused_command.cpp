/*
 * Records a refused weigh-unit command in the audit trail as a refused service action, then tells
 * the operator about it in an OK box with the attention title.
 */
#include "screens/refused_command.h"

#include "platform/clock.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"

namespace screens {

void TellCommandRefused(ui::ScreenTable& under, int message, const std::string& command,
                        machine_events::AccessLevel access) {
  // The one field change names the command and gives the unreachable weigh unit as the reason.
  machine_events::Announce(machine_events::ServiceAction{platform::CalendarMs(),
                                                         machine_events::ServiceKind::CommandRefused, access, command,
                                                         {{"opdracht", "", "weegunit niet bereikbaar"}}});
  ui::ShowMessageBox(under, ui::MessageText(ui::MSG_ATTENTION), ui::MessageText(message), ui::BOX_OK);
}

}  // namespace screens
