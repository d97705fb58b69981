#include "screens/status_line_presenter.h"

#include "link/live_values.h"
#include "link/status_block.h"
#include "link/status_line.h"
#include "service/machine_config.h"
#include "ui/message_texts.h"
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

void ShowStatus(ui::ScreenTable& current, int page) {
  ui::ScreenObject& object = ui::FindObject(current, kStatusLineId);
  if (&object == &ui::SpareObject()) return;
  const unit_link::StatusLine line =
      unit_link::BuildStatusLine(page, ui::TextOf(object), unit_link::StatusBlock(), formats::machine_config.Banen);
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
