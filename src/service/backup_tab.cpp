#include "service/backup_tab.h"

#include "formats/switches.h"
#include "service/backup_batch.h"
#include "service/screen_hooks.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/touch.h"
#include "users/permission.h"

namespace service {

using namespace ui;

namespace {

constexpr int16_t kBackupSystem = 332;
constexpr int16_t kBackupPrograms = 333;
constexpr int16_t kRestorePrograms = 334;
constexpr int16_t kInstallDiskette = 335;
constexpr int16_t kUpdateFirmware = 492;
constexpr int16_t kUsbStick = 498;
// The F-buttons at the bottom, passed over by Up and Down.
constexpr int16_t kFirstFunctionButton = 201;
constexpr int16_t kLastFunctionButton = 209;

constexpr int MSG_FLASH_UPDATE_TITLE = 314;
constexpr int MSG_FLASH_UPDATE_TEXT = 315;
constexpr int MSG_USB_INSERT = 316;
constexpr int MSG_USB_REMOVE = 317;

ScreenTable BuildBackupTable() {
  auto entry = [](int16_t id, int16_t y, const char* text) {
    return ScreenObject(id, OBJ_BUTTON, 200, y, 180, 20, 0, text);
  };
  auto function_button = [](int16_t id, int16_t x, int16_t key, const char* text) {
    return ScreenObject(id, OBJ_BUTTON, x, 396, 122, 24, key, text);
  };
  auto inactive = [](ScreenObject button) {
    button.type = OBJ_BUTTON_GREY;
    return button;
  };
  return ScreenTable({
      entry(kBackupSystem, 60, "Backup system"),
      entry(kBackupPrograms, 90, "Backup programma's"),
      entry(kRestorePrograms, 120, "Restore programma's"),
      entry(kInstallDiskette, 150, "Install diskette"),
      entry(kUpdateFirmware, 180, "Update CPU-software"),
      entry(kUsbStick, 210, "USB stick activeren"),
      function_button(201, 52, KEY_F1, "F1 Help"),
      function_button(202, 190, KEY_F2, "F2 Ok"),
      function_button(203, 328, KEY_F3, "F3 Annuleren"),
      // F4 has nothing to apply here: drawn inactive, so that a finger on it
      // is told so (touch.h) and never taken for the F3 it carries.
      inactive(function_button(204, 466, KEY_F3, "F4 Toepassen")),
  });
}

bool IsFunctionButton(const ScreenObject& object) {
  return object.id >= kFirstFunctionButton && object.id <= kLastFunctionButton;
}

// The next (or previous) entry round the table, passing over hidden entries
// and the F-buttons.
int16_t MoveCursor(int16_t cursor, bool forward) {
  ScreenTable& table = BackupTable();
  for (int guard = 0; guard <= table.size(); ++guard) {
    cursor = forward ? NextObject(table, cursor, OBJ_BUTTON) : PrevObject(table, cursor, OBJ_BUTTON);
    if (cursor < 0 || !IsFunctionButton(table[cursor])) break;
  }
  return cursor;
}

bool Confirmed(const std::string& title, int body_message) {
  return ShowMessageBox(BackupTable(), title, MessageText(body_message), BOX_OK_CANCEL) == 1;
}

// What each entry that ends the console in a batch file overwrites, told
// before it runs (messages 704-707, then 708: the console ends).
struct Overwrites {
  int16_t id;
  BackupAction action;
  int message;
};
constexpr Overwrites kOverwrites[] = {
    {kBackupSystem, BackupAction::BackupSystem, 704},
    {kBackupPrograms, BackupAction::BackupPrograms, 705},
    {kRestorePrograms, BackupAction::RestorePrograms, 706},
    {kInstallDiskette, BackupAction::InstallDiskette, 707},
};
constexpr int MSG_CONSOLE_ENDS = 708;

// A backup or restore is asked first, on "Nee", with the drive and what is
// overwritten: one tap or one Enter never starts one.
void AskAndRun(const Overwrites& entry, bool usb_on) {
  const std::string title(TextOf(FindObject(BackupTable(), entry.id)));
  const std::string body =
      FormatMessage(entry.message, {std::string(usb_on ? "D" : "A")}) + "\n" + MessageText(MSG_CONSOLE_ENDS);
  if (ShowMessageBox(BackupTable(), title, body, BOX_YES_NO) != 1) return;
  WriteBatchFileAndEnd(entry.action, usb_on);
}

void UpdateFirmware() {
  if (RequireHandMode(BackupTable()) == 0) return;
  if (!Confirmed(MessageText(MSG_FLASH_UPDATE_TITLE), MSG_FLASH_UPDATE_TEXT)) return;
  WriteBatchFileAndEnd(BackupAction::UpdateFirmware, formats::switches.UsbOn != 0);
}

void SwitchUsbStick() {
  const bool usb_on = formats::switches.UsbOn != 0;
  const std::string title(TextOf(FindObject(BackupTable(), kUsbStick)));
  if (!Confirmed(title, usb_on ? MSG_USB_REMOVE : MSG_USB_INSERT)) return;
  WriteBatchFileAndEnd(usb_on ? BackupAction::UsbStickOff : BackupAction::UsbStickOn, usb_on);
}

// Every entry asks first: what it overwrites, or what to do before "Ok".
void RunAction(int16_t id) {
  if (!users::Permitted(users::Action::Backup)) return;
  const bool usb_on = formats::switches.UsbOn != 0;
  for (const Overwrites& entry : kOverwrites)
    if (entry.id == id) {
      AskAndRun(entry, usb_on);
      return;
    }
  switch (id) {
    case kUpdateFirmware:
      UpdateFirmware();
      return;
    case kUsbStick:
      SwitchUsbStick();
      return;
    default:
      return;
  }
}

}  // namespace

ScreenTable& BackupTable() {
  static ScreenTable table = BuildBackupTable();
  return table;
}

// The entries in order, and the function keys the other tabs share.
namespace {

// F1: what the screen is for and what its keys do (messages 650-653).
const ui::HelpTopic& BackupTabHelp() {
  static const ui::HelpTopic topic{
      650,
      {
          "Help: backup",
          "Systeem of programma's bewaren, programma's terugzetten, een diskette installeren, de CPU-software bijwerken, de USB stick aan- of uitzetten.",
          "Pijl omhoog / omlaag: actie kiezen. Enter of F2: uitvoeren, na een vraag die zegt wat wordt overschreven; voor een backup sluit de console af.",
          "F3 of Esc: menu verlaten. Tab / Shift+Tab: volgend / vorig tabblad.",
      }};
  return topic;
}

}  // namespace

ScreenLanguage BackupTabLanguage() {
  return {"backup menu",
          BackupTable,
          {
              {6, 6, {201}},
              {8, 8, {202}},
              {25, 25, {203}},
              {26, 26, {204}},
              {169, 172, {kBackupSystem, kBackupPrograms, kRestorePrograms, kInstallDiskette}},
              {191, 191, {kUpdateFirmware}},
          },
          {HelpPlace(BackupTabHelp())}};
}

void ShowUsbStickEntry(std::string_view text) { SetObjectText(BackupTable(), kUsbStick, text); }

void ApplyBackupEntryVisibility() {
  ScreenTable& table = BackupTable();
  if (formats::switches.FirmwareUpdateAllowed == 0) FindObject(table, kUpdateFirmware).type = OBJ_HIDDEN;
  if (formats::switches.UsbStickAllowed == 0) {
    FindObject(table, kUsbStick).type = OBJ_HIDDEN;
  } else if (formats::switches.FirmwareUpdateAllowed == 0) {
    FindObject(table, kUsbStick).y = 180;
  }
}

int16_t RunBackupTab(int16_t /*entry_index*/) {
  const ui::HelpScope help(&BackupTabHelp());
  ScreenTable& table = BackupTable();
  DrawTable(table);
  int16_t cursor = MoveCursor(-1, true);
  for (;;) {
    if (cursor >= 0) DrawFocusFrame(table[cursor]);
    const int16_t key = ReadKey(0);
    FlushKeys();
    switch (key) {
      case KEY_TAB:
      case KEY_SHIFT_TAB:
        return key;
      case KEY_ESC:
      case KEY_F3:
        return KEY_ESC;
      case KEY_UP:
      case KEY_DOWN:
        if (cursor >= 0) table[cursor].redraw = 1;
        cursor = MoveCursor(cursor, key == KEY_DOWN);
        DrawTable(table);
        break;
      case KEY_ENTER:
      case KEY_F2:
        if (cursor >= 0) RunAction(table[cursor].id);
        break;
      case KEY_TAP:
        // A finger on an entry: the cursor goes there and the entry runs, as
        // Enter on it does.
        if (const int16_t tapped = TappedIndex(table); tapped >= 0 && !IsFunctionButton(table[tapped])) {
          if (cursor >= 0) table[cursor].redraw = 1;
          cursor = tapped;
          DrawTable(table);
          RunAction(table[cursor].id);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace service
