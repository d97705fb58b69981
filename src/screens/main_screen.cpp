// The main operation screen's key loop: program selection, hand/automatic,
// emptying, reset, and the function keys that open the other screens.
#include "screens/main_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/console_files.h"
#include "link/command_queue.h"
#include "link/machine_events.h"
#include "link/protocol_constants.h"
#include "link/status_block.h"
#include "link/status_poll.h"
#include "screens/counts_screens.h"
#include "screens/options_menu.h"
#include "screens/refused_command.h"
#include "formats/weighing_program.h"
#include "service/info_window.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "platform/clock.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/notices.h"
#include "ui/page_label.h"
#include "ui/render.h"
#include "users/permission.h"
#include "screens/user_management_screen.h"
#include "screens/user_session.h"

namespace screens {

MainScreenState main_screen_state;

namespace {

using namespace ui;

constexpr int16_t kFirstProgramButton = 101;
constexpr int16_t kLastProgramButton = 110;
constexpr int16_t kPageLabel = 132;
constexpr int16_t kDeliveryNote = 135;
constexpr int16_t kHandAutoButton = 202;
constexpr int16_t kEmptyButton = 207;
constexpr int16_t kResetButton = 208;
// In the status word at the fault byte (the fault byte, then the request
// byte), the request byte's bit that says the unit is emptying.
constexpr uint16_t kEmptyingBit = 0x0008;

enum class AfterKey { Stay, Return };

// A switch between hand and automatic operation the unit has been sent but
// not yet shown in its status: the button shows the state asked for at once
// (purple, as not yet confirmed), and a second press acts on that state, so
// two presses within one reply switch there and back. The unit's status
// takes over again once it agrees, or after a few seconds without it.
constexpr int64_t kHandSwitchConfirmMs = 3000;
struct HandSwitchAsked {
  bool pending = false;
  bool hand = false;
  int64_t asked_ms = 0;
};
HandSwitchAsked hand_switch_asked;

bool UnitInHand() {
  return (static_cast<uint16_t>(unit_link::StatusWord(protocol::status::kFaultByte)) & 0x0800) != 0;
}

// The notes of messages 318 and 319, at the width the note keeps on screen.
constexpr std::size_t kDeliveryNoteWidth = 32;
std::string delivery_notes[2] = {"Nog niet in de weegunit", "Niet in weegunit: kies opnieuw"};

bool IsProgramButton(const ScreenObject& object) {
  return object.id >= kFirstProgramButton && object.id <= kLastProgramButton;
}

ScreenTable& Table() { return MainScreenTable(); }

// Moves the list cursor over buttons until it stands on a program button.
void MoveListCursor(bool forward) {
  ScreenTable& table = Table();
  int16_t& cursor = main_screen_state.list_cursor;
  for (int guard = 0; guard <= table.size(); ++guard) {
    cursor = forward ? NextObject(table, cursor, OBJ_BUTTON) : PrevObject(table, cursor, OBJ_BUTTON);
    if (cursor < 0 || IsProgramButton(table[cursor])) return;
  }
}

void SetHighlight(ScreenObject& object, int16_t highlight) {
  if (object.highlight == highlight) return;
  object.highlight = highlight;
  object.redraw = 1;
}

void MarkProgramButtons() {
  for (int16_t id = kFirstProgramButton; id <= kLastProgramButton; ++id) InvalidateObject(Table(), id);
}

void ClearProgramHighlights() {
  for (ScreenObject& object : Table()) {
    if (IsProgramButton(object) && object.highlight == 2) {
      object.highlight = 0;
      object.redraw = 1;
    }
  }
}

void HighlightRunningProgramOnPage() {
  ClearProgramHighlights();
  const int16_t running = main_screen_state.running_program;
  if (running >= 0 && running / 10 == main_screen_state.program_page) {
    ScreenObject& button = FindObject(Table(), static_cast<int16_t>(kFirstProgramButton + running % 10));
    button.highlight = 2;
    button.redraw = 1;
  }
}

void AnnounceProgramStarted(int number, bool restored) {
  machine_events::ProgramStarted started;
  started.time_ms = platform::CalendarMs();
  started.program = static_cast<int16_t>(number);
  started.name = formats::current_program.ButtonText();
  started.set_weight = formats::current_program.targetWeight;
  started.accumulation = formats::current_program.IsAccumulation();
  started.restored = restored;
  machine_events::Announce(started);
}

// A notice from a part of the console that runs beside the screens (the
// production record saying its database cannot be written): shown once, over
// the main screen, in a box the operator closes.
void ShowPendingNotice() {
  if (auto notice = TakeNotice()) ShowMessageBox(Table(), MessageText(MSG_ATTENTION), *notice, BOX_OK);
}

std::string TwoDigitNumberWithPoint(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.", number);
  return text;
}

void SelectByNumber(int number) {
  if (number < 0 || number >= formats::kProgramCount) return;  // no program has that number
  if (!users::Permitted(users::Action::StartStopProgram)) return;
  const int k = number % 10;
  const int page = number / 10;
  main_screen_state.program_page = static_cast<int16_t>(page);
  if (SelectProgram(static_cast<int16_t>(KEY_ALT_1 + k), static_cast<int16_t>(page)) != 1) return;
  ClearProgramHighlights();
  // From here until the unit has taken the program the screen says that it
  // is not there yet; a (9, 1) that did not reach the unit is sent by the
  // poll once the link answers.
  unit_link::ProgramChosen();
  if (!HandModeShown()) unit_link::QueueSet(9, 11);
  if (unit_link::QueueClear(9, 1) == 0) unit_link::ProgramRequestNotSent();
  ScreenObject& button = FindObject(Table(), static_cast<int16_t>(kFirstProgramButton + k));
  button.highlight = 2;
  button.redraw = 1;
  main_screen_state.running_program = static_cast<int16_t>(number);
  AnnounceProgramStarted(number, false);
  std::string label;
  GetObjectText(Table(), kPageLabel, label);
  if (ScanPageLabel(label) != page + 1) {
    SetObjectText(Table(), kPageLabel, FormatPageLabel(page + 1));
    MarkProgramButtons();
  }
  RefreshModeButtons();
}

// A switch the queue refused: the unit has not answered for the link-down
// limit (or communication is off), so it was never sent. The operator is
// told, rather than left to wonder why the button stays as it was.
void TellNothingSwitched(const std::string& command) { TellCommandRefused(Table(), MSG_UNIT_UNREACHABLE, command); }

// The console's hand flag follows the switch only when the unit got it: a
// command dropped while the link is down changes nothing, so the service
// screens' hand-operation guard never trusts a switch that did not happen.
void ToggleHandAuto() {
  if (!users::Permitted(users::Action::HandAutomatic)) return;
  const bool hand = HandModeShown();
  if ((hand ? unit_link::QueueClear(9, 11) : unit_link::QueueSet(9, 11)) == 0) {
    TellNothingSwitched("F2 Hand / Auto");
    return;
  }
  hand_mode = hand ? 0 : 1;
  hand_switch_asked = HandSwitchAsked{true, !hand, platform::MonotonicMs()};
  RefreshModeButtons();
}

void ToggleEmptying() {
  if (!users::Permitted(users::Action::HandAutomatic)) return;
  // Stop emptying when the unit reports that it empties, else start it:
  // what the unit said, not how the button happens to be drawn.
  const bool emptying = (unit_link::StatusWord(protocol::status::kFaultByte) & kEmptyingBit) != 0;
  const int16_t sent = unit_link::QueueCommand(protocol::kCmdAction, emptying ? 1 : 2);
  RefreshModeButtons();
  if (sent == 0) TellNothingSwitched("F7 Leegmaken");
}

void ResetMachine() {
  if (!users::Permitted(users::Action::HandAutomatic)) return;
  ScreenObject& button = FindObject(Table(), kResetButton);
  button.highlight = 2;
  button.redraw = 1;
  RefreshModeButtons();
  const bool sent = unit_link::SendResetSequence() != 0;
  button.highlight = 0;
  button.redraw = 1;
  RefreshModeButtons();
  if (!sent) TellCommandRefused(Table(), MSG_NOTHING_SENT, "F8 Reset");
}

// The program edit screen pages the same list; the main screen comes back on
// the page it was left on, caption and buttons alike, so that Enter starts
// the program the button shows.
void OpenOptionsMenu() {
  OptionsMenuScreen();
  SetObjectText(Table(), kPageLabel, FormatPageLabel(main_screen_state.program_page + 1));
  MarkProgramButtons();
  HighlightRunningProgramOnPage();
  DrawTable(Table());
}

// A key that a table object carries with a handler of its own.
AfterKey HandleObjectKey(int16_t key) {
  for (ScreenObject& object : Table()) {
    if (object.key == key && object.validator != nullptr) {
      object.validator(key);
      return AfterKey::Return;
    }
  }
  return AfterKey::Stay;
}

// While a pop-up stands over the main screen, the main screen's function
// key buttons beside it do nothing: they are drawn inactive (grey) until it
// closes, and then as they were.
class FunctionKeysInactive {
 public:
  FunctionKeysInactive() {
    for (ScreenObject& object : Table()) {
      if (object.type != OBJ_BUTTON || object.key < KEY_F1 || object.key > KEY_F10) continue;
      object.type = OBJ_BUTTON_GREY;
      object.redraw = 1;
      greyed_.push_back(&object);
    }
    DrawTable(Table());
  }
  ~FunctionKeysInactive() {
    for (ScreenObject* object : greyed_) {
      object->type = OBJ_BUTTON;
      object->redraw = 1;
    }
    DrawTable(Table());
  }
  FunctionKeysInactive(const FunctionKeysInactive&) = delete;
  FunctionKeysInactive& operator=(const FunctionKeysInactive&) = delete;

 private:
  std::vector<ScreenObject*> greyed_;
};

AfterKey HandleKey(int16_t key) {
  MainScreenState& state = main_screen_state;
  switch (key) {
    case KEY_NONE:
      return AfterKey::Return;
    case KEY_ENTER:
      if (state.list_cursor >= 0)
        SelectByNumber(state.program_page * 10 + (Table()[state.list_cursor].id - kFirstProgramButton));
      return AfterKey::Stay;
    case KEY_F2:
      ToggleHandAuto();
      return AfterKey::Stay;
    case KEY_F3: {
      const FunctionKeysInactive behind;
      service::RunInfoWindow();
      return AfterKey::Stay;
    }
    case KEY_F4: {
      const FunctionKeysInactive behind;
      if (users::Permitted(users::Action::Counts)) CountsScreen();
      return AfterKey::Stay;
    }
    case KEY_F5: {
      const FunctionKeysInactive behind;
      if (users::Permitted(users::Action::Counts)) ResetCountsScreen();
      return AfterKey::Stay;
    }
    case KEY_F6:
      OpenOptionsMenu();
      return AfterKey::Stay;
    case KEY_F7:
      ToggleEmptying();
      return AfterKey::Stay;
    case KEY_F8:
      ResetMachine();
      return AfterKey::Stay;
    case KEY_F9:
      // With named users: log in, or out (nothing with them off).
      LogInOrOut();
      return AfterKey::Stay;
    case KEY_F10:
      // With named users: the users, for an administrator.
      if (UsersOn() && users::Permitted(users::Action::UserManagement)) UserManagementScreen();
      return AfterKey::Stay;
    case KEY_UP:
    case KEY_DOWN:
      if (state.list_cursor >= 0) Table()[state.list_cursor].redraw = 1;
      MoveListCursor(key == KEY_DOWN);
      return AfterKey::Return;
    case KEY_PGUP:
      PreviousProgramPage(Table(), state.program_page);
      HighlightRunningProgramOnPage();
      return AfterKey::Return;
    case KEY_PGDN:
      NextProgramPage(Table(), state.program_page);
      HighlightRunningProgramOnPage();
      return AfterKey::Return;
    case KEY_ALT_PAIR:
      // Programs are numbered 01 to 90; other numbers select nothing.
      if (AltNumber() >= 1 && AltNumber() <= formats::kProgramCount) SelectByNumber(AltNumber() - 1);
      return AfterKey::Stay;
    default:
      return HandleObjectKey(key);
  }
}

// Under the running program: whether the unit has it. Nothing while it
// does, or while the console cannot tell (a program restored at start-up
// that the unit has not asked for).
void ShowProgramDelivery() {
  std::string note;
  if (main_screen_state.running_program >= 0) {
    switch (unit_link::ProgramDeliveryState()) {
      case unit_link::ProgramDelivery::Pending:
        note = delivery_notes[0];
        break;
      case unit_link::ProgramDelivery::GivenUp:
        note = delivery_notes[1];
        break;
      case unit_link::ProgramDelivery::Unknown:
      case unit_link::ProgramDelivery::Delivered:
        // Switched at the unit: its set weight is no longer the program's.
        if (unit_link::UnitRunsAnotherProgram()) note = MessageText(MSG_UNIT_RUNS_ANOTHER_PROGRAM).substr(0, kDeliveryNoteWidth);
        break;
    }
  }
  ScreenObject& object = FindObject(Table(), kDeliveryNote);
  const int16_t type = note.empty() ? OBJ_LABEL : OBJ_LABEL_PURPLE;
  // No note: blanks on the screen's grey cover the last one.
  if (note.empty()) note.assign(kDeliveryNoteWidth, ' ');
  if (object.type != type) {
    object.type = type;
    object.redraw = 1;
  }
  SetObjectText(Table(), kDeliveryNote, note);
}

}  // namespace

void SetDeliveryNoteText(int message, std::string_view text) {
  if (message != 318 && message != 319) return;
  delivery_notes[message - 318] = std::string(text.substr(0, std::min(text.size(), kDeliveryNoteWidth)));
}

bool HandModeShown() {
  HandSwitchAsked& asked = hand_switch_asked;
  if (asked.pending &&
      (UnitInHand() == asked.hand || platform::MonotonicMs() - asked.asked_ms >= kHandSwitchConfirmMs))
    asked.pending = false;
  return asked.pending ? asked.hand : UnitInHand();
}

void RefreshModeButtons() {
  const auto status = static_cast<uint16_t>(unit_link::StatusWord(protocol::status::kFaultByte));
  ScreenTable& table = Table();
  const bool hand = HandModeShown();
  hand_mode = hand ? 1 : 0;
  ScreenObject& hand_auto = FindObject(table, kHandAutoButton);
  const int16_t hand_auto_type = hand_switch_asked.pending ? OBJ_BUTTON_PURPLE : OBJ_BUTTON;
  if (hand_auto.type != hand_auto_type) {
    hand_auto.type = hand_auto_type;
    hand_auto.redraw = 1;
  }
  SetHighlight(hand_auto, hand ? 2 : 0);
  SetHighlight(FindObject(table, kEmptyButton), (status & kEmptyingBit) != 0 ? 2 : 0);
  ShowProgramDelivery();
  DrawTable(table);
}

int16_t RunMainScreen() {
  MainScreenState& state = main_screen_state;
  ScreenTable& table = Table();
  const HelpScope help(&MainScreenHelp());
  if (state.program_page == -1) {
    std::string label;
    GetObjectText(table, kPageLabel, label);
    state.program_page = static_cast<int16_t>(ScanPageLabel(label) - 1);
  }
  for (;;) {
    if (state.list_cursor == -1) MoveListCursor(true);
    if (state.list_cursor >= 0) DrawFocusFrame(table[state.list_cursor]);
    const int16_t key = ReadKey(100);
    FlushKeys();
    unit_link::RequestLivePageOnceSystemValuesIn();
    // A notice waits until the keys have rested for a second, so that its
    // box never takes a key meant for the screen.
    if (key == KEY_NONE) ShowPendingNotice();
    if (key == KEY_NONE) CheckIdleLogout();
    if (HandleKey(key) == AfterKey::Return) return 1;
  }
}

void AnnounceRunningProgramSaved(const formats::WeighingProgram& program) {
  const int number = main_screen_state.running_program;
  if (number < 0) return;
  formats::current_program = program;
  AnnounceProgramStarted(number, false);
}

int16_t SelectProgram(int16_t key, int16_t page) {
  const int number = page * 10 + (key - KEY_ALT_1) % 10;
  auto program = formats::ReadProgramFile(number);
  if (!program) return 0;
  const std::string question = FormatMessage(MSG_START_PROGRAM, {static_cast<long>(number + 1), program->ButtonText()});
  if (ShowMessageBox(Table(), MessageText(MSG_ATTENTION), question, BOX_YES_NO + BOX_RED_TITLE) == 2) return 0;
  formats::current_program = *program;
  formats::save_record.SetProgramFileName(formats::ProgramFileName(number));
  formats::save_record.SetProgramSelected(true);
  formats::save_changed = 1;
  SetObjectText(Table(), 130, formats::current_program.ButtonText());
  SetObjectText(Table(), 133, TwoDigitNumberWithPoint(number + 1));
  return 1;
}

void PreviousProgramPage(ScreenTable& table, int16_t& page) {
  page = page <= 0 ? 8 : static_cast<int16_t>(page - 1);
  for (int16_t id = kFirstProgramButton; id <= kLastProgramButton; ++id) InvalidateObject(table, id);
  if (FindIndex(table, kPageLabel) >= 0) SetObjectText(table, kPageLabel, FormatPageLabel(page + 1));
}

void NextProgramPage(ScreenTable& table, int16_t& page) {
  page = page > 7 ? 0 : static_cast<int16_t>(page + 1);
  for (int16_t id = kFirstProgramButton; id <= kLastProgramButton; ++id) InvalidateObject(table, id);
  if (FindIndex(table, kPageLabel) >= 0) SetObjectText(table, kPageLabel, FormatPageLabel(page + 1));
}

void RestoreRunningProgram() {
  if (!formats::save_record.ProgramSelected()) return;
  const int number = formats::ProgramFileNumber(formats::save_record.ProgramFileName());
  if (number < 0 || number >= formats::kProgramCount) return;  // a name that is no program's
  ScreenTable& table = Table();
  // The record, and the name and weight unit that come from it, only when
  // the file reads whole. Without it the name stays blank, as the button of
  // a slot without a file shows only its number; the number, the page and
  // the lit button still show which program was started last.
  if (auto program = formats::ReadProgramFile(number)) {
    formats::current_program = *program;
    unit_link::NoteProgramTarget(program->targetWeight, program->IsAccumulation());
    ui::SetWeightsInGrams(!formats::current_program.IsAccumulation());
    SetObjectText(table, 130, formats::current_program.ButtonText());
  }
  SetObjectText(table, 133, TwoDigitNumberWithPoint(number + 1));
  SetObjectText(table, kPageLabel, FormatPageLabel(number / 10 + 1));
  main_screen_state.running_program = static_cast<int16_t>(number);
  AnnounceProgramStarted(number, true);
  // Light the program's button: the (n mod 10 + 1)-th program button.
  int remaining = number % 10 + 1;
  for (int16_t index = NextObject(table, -1, OBJ_BUTTON); index >= 0;) {
    if (IsProgramButton(table[index]) && --remaining == 0) {
      table[index].highlight = 2;
      table[index].redraw = 1;
      break;
    }
    const int16_t next = NextObject(table, index, OBJ_BUTTON);
    if (next <= index) break;
    index = next;
  }
}

}  // namespace screens
