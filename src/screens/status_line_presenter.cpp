#include "screens/status_line_presenter.h"

#include <algorithm>
#include <optional>
#include <string>

#include "link/live_values.h"
#include "link/status_block.h"
#include "link/status_line.h"
#include "screens/user_session.h"
#include "service/machine_config.h"
#include "ui/message_texts.h"
#include "ui/notices.h"
#include "ui/render.h"
#include "ui/screen_object.h"

namespace screens {
namespace {

constexpr int16_t kStatusLineId = 131;

// A good reply ends the red of a link error (an alarm's red text stays).
void ShowRecovered(ui::ScreenTable& current) {
  ui::ScreenObject& line = ui::FindObject(current, kStatusLineId);
  if (line.type == ui::OBJ_BOX_RED) {
    line.type = ui::OBJ_BOX;
    line.redraw = 1;
  }
}

void ShowLinkError(ui::ScreenTable& current) {
  ui::ScreenObject& line = ui::FindObject(current, kStatusLineId);
  if (&line == &ui::SpareObject() || line.type == ui::OBJ_BOX_RED) return;
  ui::CopyText(line.text, ui::kMaxText, ui::MessageText(ui::MSG_LINK_ERROR));
  line.type = ui::OBJ_BOX_RED;
  line.redraw = 1;
  ui::DrawTable(current);
}

// What the unit's status block last said on the line, apart from a plant
// notice shown over it: the next block (page 2 keeps the line as it was)
// builds on the unit's words, never on the notice's.
std::string unit_text;
bool notice_shown = false;

void ShowStatus(ui::ScreenTable& current, int page) {
  ui::ScreenObject& object = ui::FindObject(current, kStatusLineId);
  if (&object == &ui::SpareObject()) return;
  // The unit's own words, without a notice or the user shown over them.
  const std::string previous =
      notice_shown || !StatusLineUser().empty() ? unit_text : std::string(ui::TextOf(object));
  unit_link::StatusLine line =
      unit_link::BuildStatusLine(page, previous, unit_link::StatusBlock(), formats::machine_config.Banen);
  unit_text = line.text;
  // The broker's troubles are told here, where the unit has no alarm to
  // show, and never in a box over the operator's work.
  const std::optional<std::string> notice = line.alarm ? std::nullopt : ui::StatusLineNoticeNow();
  if (notice) {
    line.text = *notice;
    if (line.text.size() < unit_text.size()) line.text.append(unit_text.size() - line.text.size(), ' ');
  } else if (notice_shown && line.text.size() < previous.size()) {
    line.text.append(std::min<std::size_t>(previous.size() - line.text.size(), 80), ' ');
  }
  if (line.text.size() > 80) line.text.resize(80);
  // With named users on, who is logged in stands at the line's right end.
  if (const std::string user = StatusLineUser(); !user.empty()) {
    const std::string tag = " [" + user + "]";
    line.text.resize(80 - tag.size(), ' ');
    line.text += tag;
  }
  notice_shown = notice.has_value();
  const int16_t type = line.alarm ? ui::OBJ_BOX_RED_TEXT : ui::OBJ_BOX;
  if (object.type != type) {
    object.type = type;
    object.redraw = 1;
  }
  ui::SetObjectText(current, kStatusLineId, line.text);
  if (object.redraw != 0) object.redraw = 1;
  ui::DrawTable(current);
}

void PresentStatusLine(const unit_link::LiveValues& values, unit_link::LiveChange change) {
  ui::ScreenTable* current = ui::CurrentTable();
  if (current == nullptr) return;
  switch (change) {
    case unit_link::LiveChange::ReplyGood:
      ShowRecovered(*current);
      break;
    case unit_link::LiveChange::LinkLost:
      ShowLinkError(*current);
      break;
    case unit_link::LiveChange::StatusLine:
      ShowStatus(*current, values.status_page);
      break;
    default:
      break;
  }
}

}  // namespace

void RegisterStatusLinePresenter() { unit_link::AddLivePresenter(PresentStatusLine); }

}  // namespace screens
