#include "screens/program_edit_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "link/command_queue.h"
#include "link/machine_events.h"
#include "link/status_poll.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "screens/main_screen.h"
#include "screens/program_field_values.h"
#include "screens/program_form.h"
#include "formats/weighing_program.h"
#include "formats/machine_config.h"
#include "ui/field_edit.h"
#include "ui/form.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/page_label.h"
#include "ui/render.h"
#include "users/permission.h"

namespace screens {

using namespace ui;

namespace {

constexpr int16_t kFirstButton = 101;
constexpr int16_t kLastButton = 110;
constexpr int16_t kPageLabel = 132;
// Under the form, right of "F5 Wissen": what the tolerance coupling changed.
constexpr int16_t kCouplingNote = 449;
constexpr std::size_t kCouplingNoteWidth = 54;
constexpr int MSG_TOLERANCE_FOLLOWED = 442;

enum class Mode { List, Edit };

struct EditScreenState {
  Mode mode = Mode::List;
  int16_t list_cursor = -1;   // table index of the button with the list cursor
  int16_t open_button = -1;   // table index of the open program's button
  ShownProgram shown;         // what the form showed of the open program
  EditState field;
  bool edited = false;        // typed into since it was opened or saved
  std::vector<int16_t> typed;  // ids of the fields typed into since then
};
EditScreenState screen;

ScreenTable& Form() { return ProgramEditTable(); }
int16_t& Page() { return main_screen_state.program_page; }

bool IsProgramButton(const ScreenObject& object) { return object.id >= kFirstButton && object.id <= kLastButton; }
int FileNumber(int16_t button_key, int16_t page) { return 10 * page + (button_key - KEY_ALT_1); }
int16_t KeyOfButton(int16_t index) { return Form()[index].key; }

int16_t ButtonIndex(int k) { return FindIndex(Form(), static_cast<int16_t>(kFirstButton + k)); }

void MarkProgramButtons() {
  for (int16_t id = kFirstButton; id <= kLastButton; ++id) InvalidateObject(Form(), id);
}

void ShowPage(int page) {
  Page() = static_cast<int16_t>(page);
  SetObjectText(Form(), kPageLabel, FormatPageLabel(page + 1));
  MarkProgramButtons();
}

void MoveListCursor(bool forward) {
  ScreenTable& form = Form();
  Form()[screen.list_cursor].redraw = 1;
  DrawTable(form);
  for (int guard = 0; guard <= form.size(); ++guard) {
    screen.list_cursor = forward ? NextObject(form, screen.list_cursor, OBJ_BUTTON)
                                 : PrevObject(form, screen.list_cursor, OBJ_BUTTON);
    if (IsProgramButton(form[screen.list_cursor])) return;
  }
}

void SelectField(int16_t index) {
  ScreenTable& form = Form();
  if (screen.field.focused >= 0) {
    form[screen.field.focused].highlight = 0;
    form[screen.field.focused].redraw = 1;
  }
  screen.field.focused = index;
  screen.field.cursor = 0;
  if (index >= 0) {
    form[index].highlight = 2;
    form[index].redraw = 1;
  }
  DrawTable(form);
}

void ShowCouplingNote(std::string text) {
  text.resize(kCouplingNoteWidth, ' ');
  SetObjectText(Form(), kCouplingNote, text);
}

void ForgetEdits() {
  screen.edited = false;
  screen.typed.clear();
  ShowCouplingNote("");
}

bool Typed(int16_t id) { return std::find(screen.typed.begin(), screen.typed.end(), id) != screen.typed.end(); }

void OpenProgram(int16_t button_key, int16_t page) {
  if (screen.list_cursor >= 0) Form()[screen.list_cursor].redraw = 1;
  screen.open_button = LoadProgramIntoForm(button_key, page);
  screen.list_cursor = -1;
  screen.mode = Mode::Edit;
  ForgetEdits();
  SelectField(NextObject(Form(), -1, OBJ_EDIT));
}

// Back to list mode with the list cursor on the open program's button.
void CloseProgram() {
  ScreenTable& form = Form();
  SelectField(-1);
  if (screen.open_button >= 0) {
    form[screen.open_button].highlight = 0;
    form[screen.open_button].redraw = 1;
    screen.list_cursor = screen.open_button;
  }
  screen.open_button = -1;
  screen.mode = Mode::List;
  ForgetEdits();
  DrawTable(form);
}

// The label of a field without its colon, as the screen shows it now.
std::string FieldName(int16_t label_id) {
  std::string name(TextOf(FindObject(Form(), label_id)));
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

// "Snelheids Tolerantie" never exceeds "Limiet Tolerantie": leaving one of
// them with a value the operator typed moves the other along, and the line
// under the form says so. A pair that a file brings in another order (an
// older console wrote it) stays as it is until one of them is typed into.
// Answers what was changed, or nothing.
std::string KeepTolerancesInOrder(int16_t leaving_index) {
  ScreenTable& form = Form();
  if (leaving_index < 0) return {};
  const int16_t id = form[leaving_index].id;
  if (!Typed(id)) return {};
  struct Coupling {
    int16_t leaving;
    char relation;
    int16_t other;
    int16_t other_label;
  };
  static constexpr Coupling kCouplings[] = {
      {kFieldSpeedTolerance, '>', kFieldLimitTolerance, 189},
      {kFieldLimitTolerance, '<', kFieldSpeedTolerance, 188},
  };
  auto keep = formats::machine_config.Lbs != 0 ? KeepOrderFloat : KeepOrderInt;
  for (const Coupling& coupling : kCouplings) {
    if (coupling.leaving != id) continue;
    const std::string before(TextOf(FindObject(form, coupling.other)));
    if (!keep(form, coupling.leaving, coupling.relation, coupling.other)) return {};
    screen.typed.push_back(coupling.other);
    const std::string note = FormatMessage(
        MSG_TOLERANCE_FOLLOWED, {FieldName(coupling.other_label), before, std::string(TextOf(FindObject(form, coupling.other)))});
    ShowCouplingNote(note);
    DrawTable(form);
    return note;
  }
  return {};
}

// Validates every field from the selected one round to it; the first invalid
// one stays selected. True when all are valid.
// A tolerance that the run moved along is told in a box before the save
// goes on, as the form is closed right after it.
bool ValidateAllFields() {
  ScreenTable& form = Form();
  const int16_t start = screen.field.focused;
  int16_t index = start;
  std::string followed;
  do {
    if (ValidateObject(form, index) == 0) {
      SelectField(index);
      return false;
    }
    if (std::string note = KeepTolerancesInOrder(index); !note.empty()) followed = note;
    index = NextObject(form, index, OBJ_EDIT);
  } while (index != start && index >= 0);
  if (!followed.empty()) ShowMessageBox(form, MessageText(MSG_ATTENTION), followed, BOX_OK);
  return true;
}

// Writes the form into the program's file and tells what changed; true when
// the file now holds something else than before. A form saved as it was
// shown writes the file's own bytes again and tells nothing.
bool StoreForm(int file_number) {
  const formats::WeighingProgram program = ReadForm(Form(), screen.shown);
  // What the file held before, field by field; a new program is all new.
  const auto before = formats::ReadProgramFile(file_number);
  const bool changed = !before || formats::EncodeProgram(*before) != formats::EncodeProgram(program);
  // A program that cannot be written leaves the old file whole.
  if (!formats::WriteProgramFile(file_number, program)) return false;
  // The running program weighed to another target: a new run in the record.
  if (file_number == main_screen_state.running_program &&
      (!before || before->targetWeight != program.targetWeight || before->IsAccumulation() != program.IsAccumulation()))
    AnnounceRunningProgramSaved(program);
  const auto after = ProgramFieldValues(program);
  auto changes = before ? machine_events::ChangedFields(ProgramFieldValues(*before), after)
                        : machine_events::AllFields(after, true);
  if (!changes.empty())
    machine_events::Announce(machine_events::ServiceAction{platform::CalendarMs(),
                                                           machine_events::ServiceKind::ProgramSaved,
                                                           machine_events::AccessLevel::Operator,
                                                           formats::ProgramFileName(file_number), std::move(changes)});
  return changed;
}

// Saving the running program makes the unit ask for it again, in hand
// operation: a machine in automatic operation is switched over, and the
// operator is told so; until the unit has the new program the main screen
// says so, as after a new choice. A save that changed nothing leaves the
// unit as it is.
void FollowUpAfterSave(int file_number) {
  if (file_number != main_screen_state.running_program) return;
  unit_link::ProgramChosen();
  bool switched_to_hand = false;
  if (!HandModeShown()) switched_to_hand = unit_link::QueueSet(9, 11) != 0;
  if (unit_link::QueueClear(9, 1) == 0) unit_link::ProgramRequestNotSent();
  if (!switched_to_hand) return;
  hand_mode = 1;
  const std::string notice = FormatMessage(MSG_SAVED_NOW_HAND, {static_cast<long>(file_number + 1)});
  ShowMessageBox(Form(), MessageText(MSG_ATTENTION), notice, BOX_OK);
}

bool SaveOpenProgram() {
  if (!ValidateAllFields()) return false;
  if (!users::Permitted(users::Action::ProgramEdit)) return false;
  const int file_number = FileNumber(KeyOfButton(screen.open_button), Page());
  if (StoreForm(file_number)) FollowUpAfterSave(file_number);
  screen.edited = false;
  screen.typed.clear();
  return true;
}

void DeleteProgramUnderCursor() {
  if (screen.list_cursor < 0) return;
  const int k = (Form()[screen.list_cursor].id - kFirstButton) % 10;
  const int file_number = 10 * Page() + k;
  auto program = formats::ReadProgramFile(file_number);
  if (!program) return;
  if (!users::Permitted(users::Action::ProgramEdit)) return;
  const std::string question = FormatMessage(MSG_DELETE_PROGRAM, {static_cast<long>(file_number + 1), program->ButtonText()});
  if (ShowMessageBox(Form(), MessageText(MSG_ATTENTION), question, BOX_YES_NO + BOX_RED_TITLE) != 1) return;
  if (platform::RemoveFile(formats::ProgramFileName(file_number)))
    machine_events::Announce(machine_events::ServiceAction{
        platform::CalendarMs(), machine_events::ServiceKind::ProgramDeleted, machine_events::AccessLevel::Operator,
        formats::ProgramFileName(file_number), machine_events::AllFields(ProgramFieldValues(*program), false)});
  Form()[screen.list_cursor].redraw = 1;
  DrawTable(Form());
}

void OpenByNumber() {
  const int number = AltNumber();
  if (number < 1 || number > formats::kProgramCount) return;  // programs are 01 to 90
  const int n = number - 1;
  const auto page = static_cast<int16_t>(n / 10);
  std::string label;
  GetObjectText(Form(), kPageLabel, label);
  Page() = page;
  OpenProgram(static_cast<int16_t>(KEY_ALT_1 + n % 10), page);
  if (ScanPageLabel(label) != page + 1) ShowPage(page);
  DrawTable(Form());
}

// The same paging as the main screen's list: 1 to 9, round.
void ChangePage(bool forward) {
  forward ? NextProgramPage(Form(), Page()) : PreviousProgramPage(Form(), Page());
  DrawTable(Form());
}

// The screen as it is left: no program open, no field selected.
int16_t Leave(int16_t key) {
  if (screen.mode == Mode::Edit) CloseProgram();
  if (screen.list_cursor >= 0) Form()[screen.list_cursor].redraw = 1;
  DrawTable(Form());
  return key;
}

bool HandleListKey(int16_t key, int16_t& leave_with) {
  switch (key) {
    case KEY_UP:
    case KEY_DOWN:
      MoveListCursor(key == KEY_DOWN);
      return false;
    case KEY_ENTER:
      OpenProgram(KeyOfButton(screen.list_cursor), Page());
      return false;
    case KEY_PGUP:
    case KEY_PGDN:
      ChangePage(key == KEY_PGDN);
      return false;
    case KEY_F5:
      DeleteProgramUnderCursor();
      return false;
    case KEY_ALT_PAIR:
      OpenByNumber();
      return false;
    case KEY_TAB:
    case KEY_SHIFT_TAB:
    case KEY_ESC:
    case KEY_F2:
      leave_with = key;
      return true;
    default:
      return false;  // nothing is open to type into
  }
}

// The open program's form, until a key closes it (list mode again) or
// leaves the screen (leave_with is then the key to return).
void EditOpenProgram(int16_t& leave_with) {
  ScreenTable& table = Form();
  // Keys that close the program without saving it: where something was
  // typed, only after the operator said so (F3 "Annuleren" says so itself).
  auto back_to_list = [](auto then) {
    return [then] {
      if (screen.edited && !LeaveDroppingEdits(Form())) return FormStep::Stay;
      CloseProgram();
      then();
      return FormStep::Leave;
    };
  };
  auto leave_screen = [&leave_with](int16_t key) {
    return [&leave_with, key] {
      if (screen.edited && !LeaveDroppingEdits(Form())) return FormStep::Stay;
      leave_with = key;
      return FormStep::Leave;
    };
  };
  ui::Form form(table, screen.field);
  form.keys = {
      {KEY_F2, FieldFirst::Checked,
       [&] {
         if (!SaveOpenProgram()) return FormStep::Stay;
         leave_with = KEY_F2;
         return FormStep::Leave;
       }},
      {KEY_F4, FieldFirst::Checked,
       [] {
         if (!SaveOpenProgram()) return FormStep::Stay;
         CloseProgram();
         return FormStep::Leave;
       }},
      {KEY_F3, FieldFirst::AsItStands,
       [] {
         CloseProgram();
         return FormStep::Leave;
       }},
      {KEY_PGUP, FieldFirst::AsItStands, back_to_list([] { ChangePage(false); })},
      {KEY_PGDN, FieldFirst::AsItStands, back_to_list([] { ChangePage(true); })},
      // Another program opened straight away; the form goes on with it.
      {KEY_ALT_PAIR, FieldFirst::AsItStands,
       [] {
         if (screen.edited && !LeaveDroppingEdits(Form())) return FormStep::Stay;
         CloseProgram();
         OpenByNumber();
         return screen.mode == Mode::Edit ? FormStep::Stay : FormStep::Leave;
       }},
      {KEY_TAB, FieldFirst::AsItStands, leave_screen(KEY_TAB)},
      {KEY_SHIFT_TAB, FieldFirst::AsItStands, leave_screen(KEY_SHIFT_TAB)},
      {KEY_ESC, FieldFirst::AsItStands, leave_screen(KEY_ESC)},
  };
  form.field_left = [](int16_t index) { KeepTolerancesInOrder(index); };
  // Only typed characters change the form; F1, F5, F11, a single Alt+digit
  // and the other keys without a meaning here leave it alone.
  form.field_typed = [&table](int16_t index) {
    if (!Typed(table[index].id)) screen.typed.push_back(table[index].id);
  };
  form.field_changed = [&table](int16_t index) {
    screen.edited = true;
    if (table[index].id != kFieldAccumulation) return;
    // The weight field follows the switch.
    ConfigureWeightField(table, GetObjectFlag(table, kFieldAccumulation) != 0);
    SelectField(FindIndex(table, kFieldTarget));
  };
  RunForm(form);
}

// The program list beside the form: as far left as the name field leaves
// room, its buttons just wide enough for their caption ("01  2,500 kg"),
// so that a name of 17 letters shows whole beside its button.
constexpr int16_t kListX = 382;
constexpr int16_t kListButtonWidth = 106;

ScreenTable BuildProgramEditTable() {
  auto label = [](int16_t id, int16_t x, int16_t y, const char* text) {
    return ScreenObject(id, OBJ_LABEL, x, y, 0, 0, 0, text);
  };
  auto field = [](int16_t id, int16_t y, const char* mask) {
    return ScreenObject(id, OBJ_EDIT, 200, y, 65, 20, 0, "").Format(mask);
  };
  std::vector<ScreenObject> rows = {
      label(186, 17, 60, "Knoptekst:"),
      ScreenObject(130, OBJ_EDIT, 200, 53, 177, 20, 0, "").Format("aaaaaaaaaaaaaaaaaaaa"),
      label(460, 17, 84, "Optelgeheugen:"),
      ScreenObject(461, OBJ_CHECK, 200, 77, 0, 0, 0, " "),
      label(187, 17, 108, "Gewicht:"),
      ScreenObject(353, OBJ_SIGN, 156, 101, 38, 20, 0, ""),
      field(134, 101, "##,###").Check(ValidateFloatRange, 0, 0),
      label(306, 269, 108, "kg"),
      label(188, 17, 132, "Snelheids Tolerantie:"),
      field(135, 125, "##").Check(ValidateIntRange, 0, 50),
      label(447, 269, 132, "g <0-50>"),
      label(189, 17, 156, "Limiet Tolerantie:"),
      field(136, 149, "###").Check(ValidateIntRange, 1, 250),
      label(448, 269, 156, "g <1-250>"),
      label(300, 17, 180, "Lostijd weegbak:"),
      field(137, 173, "#,##").Check(ValidateFloatRange, 0, 2),
      label(0, 269, 180, "s <0-2>"),
      label(190, 17, 204, "Snelheid bandjes:"),
      field(138, 197, "###").Check(ValidateIntRange, 0, 100),
      label(0, 269, 204, "% <0-100>"),
      label(191, 17, 228, "Natriltijd trilplaten:"),
      field(139, 221, "##,##").Check(ValidateFloatRange, 0, 10),
      label(0, 269, 228, "s <0-10>"),
      label(343, 17, 252, "Lostijd buffer:"),
      field(336, 245, "##,##").Check(ValidateFloatRange, 0, 10),
      label(429, 269, 252, "s <0-10>"),
      label(345, 17, 276, "Max. gewicht weegbak:"),
      field(144, 269, "####").Check(ValidateIntRange, 0, 0),
      label(307, 269, 276, "0-MAXRB"),
      label(484, 17, 300, "Nom. # weegbakken:"),
      field(485, 293, "#").Check(ValidateIntRange, 3, 9),
      label(486, 269, 300, "<3-9>"),
      label(440, 17, 324, "Bufferen:"),
      ScreenObject(444, OBJ_CHECK, 200, 317, 0, 0, 0, " "),
      label(464, 17, 348, "Middenafvoer:"),
      ScreenObject(465, OBJ_CHECK, 200, 341, 0, 0, 0, " "),
      label(489, 17, 372, "Snelheid afvoerbanden :"),
      field(490, 365, "###").Check(ValidateIntRange, 0, 100),
      label(491, 269, 372, "% <0-100>"),
      label(183, kListX, 56, "Programma's (Alt + 01-90)"),
      label(132, kListX, 68, "Pagina 1 van 9"),
      label(185, kListX, 316, "(PgUp en PgDown voor meer)"),
  };
  for (int16_t k = 0; k < 10; ++k) {
    char number[4];
    std::snprintf(number, sizeof number, "%02d", k + 1);
    rows.push_back(ScreenObject(static_cast<int16_t>(kFirstButton + k), OBJ_BUTTON, kListX,
                                static_cast<int16_t>(81 + 23 * k), kListButtonWidth, 20,
                                static_cast<int16_t>(KEY_ALT_1 + k),
                                number));
  }
  rows.push_back(ScreenObject(201, OBJ_BUTTON, 52, 396, 122, 24, KEY_F1, "F1 Help"));
  rows.push_back(ScreenObject(202, OBJ_BUTTON, 190, 396, 122, 24, KEY_F2, "F2 Ok"));
  rows.push_back(ScreenObject(203, OBJ_BUTTON, 328, 396, 122, 24, KEY_F3, "F3 Annuleren"));
  rows.push_back(ScreenObject(204, OBJ_BUTTON, 466, 396, 122, 24, KEY_F4, "F4 Opslaan"));
  rows.push_back(ScreenObject(205, OBJ_BUTTON, 52, 440, 122, 24, KEY_F5, "F5 Wissen"));
  rows.push_back(ScreenObject(kCouplingNote, OBJ_LABEL, 190, 447, 0, 0, 0, ""));
  // For a finger: the halves of the paging line (object 185) page back and
  // on, as PgUp and PgDown do.
  rows.push_back(ScreenObject(0, OBJ_TOUCH_AREA, kListX, 310, 108, 20, KEY_PGUP));
  rows.push_back(ScreenObject(0, OBJ_TOUCH_AREA, kListX + 108, 310, 108, 20, KEY_PGDN));
  return ScreenTable(rows);
}

}  // namespace

ScreenTable& ProgramEditTable() {
  static ScreenTable table = BuildProgramEditTable();
  return table;
}

// Messages 37 and 38 would name objects 192 and 193, which this screen does
// not have.
namespace {

// F1: what the screen is for and what its keys do (messages 590-594).
const ui::HelpTopic& ProgramEditHelp() {
  static const ui::HelpTopic topic{
      590,
      {
          "Help: programma wijzigen",
          "De instellingen van een programma: knoptekst, gewicht, toleranties, tijden en snelheden.",
          "Lijst: pijl omhoog / omlaag en Enter of Alt + twee cijfers: programma openen. PgUp / PgDown: andere pagina. F5 Wissen: programma wissen.",
          "Open programma: pijl omhoog / omlaag of Enter: volgend veld. F4 Opslaan: opslaan, terug naar de lijst. F2 Ok: opslaan en menu verlaten. F3 Annuleren: terug zonder opslaan.",
          "Esc: menu verlaten. Tab / Shift+Tab: volgend / vorig tabblad.",
      }};
  return topic;
}

}  // namespace

service::ScreenLanguage ProgramEditLanguage() {
  return {"program edit",
          ProgramEditTable,
          {
              {27, 27, {183}},
              {29, 36, {185, 186, 187, 188, 189, 300, 190, 191}},
              {45, 45, {440}},
              {176, 176, {343}},
              {179, 179, {345}},
              {218, 218, {484}},
              {247, 247, {464}},
              {249, 249, {489}},
              {253, 253, {460}},
              {6, 6, {201}},
              {8, 8, {202}},
              {25, 25, {203}},
              {41, 41, {204}},
              {251, 251, {205}},
          },
          {service::HelpPlace(ProgramEditHelp())}};
}

int16_t LoadProgramIntoForm(int16_t button_key, int16_t page) {
  ScreenTable& form = Form();
  const int k = button_key - KEY_ALT_1;
  int16_t selected = -1;
  for (int16_t i = 0; i < form.size(); ++i) {
    ScreenObject& object = form[i];
    if (object.type != OBJ_BUTTON || !IsProgramButton(object)) continue;
    object.highlight = object.id == kFirstButton + k ? 2 : 0;
    object.redraw = 1;
    if (object.highlight == 2) selected = i;
  }
  auto program = formats::ReadProgramFile(FileNumber(button_key, page));
  if (!program) {
    // An empty slot: an empty form, and a save creates the file.
    screen.shown = ClearForm(form);
  } else {
    formats::current_program = *program;
    screen.shown = FillForm(form, *program);
  }
  DrawTable(form);
  return selected;
}

int16_t SaveFormToProgram(int16_t button_key, int16_t page) {
  if (users::Permitted(users::Action::ProgramEdit)) StoreForm(FileNumber(button_key, page));
  return static_cast<int16_t>(button_key - KEY_ALT_1);
}

bool ProgramEditHoldsUnsavedEdits() { return screen.mode == Mode::Edit && screen.edited; }

int16_t ReadProgramRecord(int16_t button_key, int16_t page) {
  auto program = formats::ReadProgramFile(FileNumber(button_key, page));
  if (!program) return 0;
  formats::current_program = *program;
  return 1;
}

int16_t ProgramEditScreen(int16_t /*entry_index*/) {
  const ui::HelpScope help(&ProgramEditHelp());
  const int16_t running = main_screen_state.running_program;
  screen = EditScreenState{};
  ShowPage(running >= 0 ? running / 10 : 0);
  DrawTable(Form());
  screen.list_cursor = ButtonIndex(running >= 0 ? running % 10 : 0);

  for (;;) {
    int16_t leave_with = 0;
    if (screen.mode == Mode::Edit) {
      EditOpenProgram(leave_with);
      if (leave_with != 0) return Leave(leave_with);
      continue;
    }
    if (screen.list_cursor >= 0) DrawFocusFrame(Form()[screen.list_cursor]);
    const int16_t key = ReadKey(0);
    FlushKeys();
    if (HandleListKey(key, leave_with)) return Leave(leave_with);
  }
}

}  // namespace screens
