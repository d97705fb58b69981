/*
 * Manages the named users. On entry the user list is loaded into the file-scope `visit` and shown
 * ten rows at a time under a scrolling cursor. F4 to F7 add an operator, step the role, reset a
 * PIN, or switch a user on or off. Each change goes through a users:: function on the list in
 * memory, and only when that reports no problem does Keep announce it, save the file and read it
 * back; a refusal is told in a box. After every key the screen closes if the acting user may no
 * longer manage users.
 */
#include "screens/user_management_screen.h"

#include <optional>
#include <string>
#include <vector>

#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/pin_hash.h"
#include "screens/log_in_prompt.h"
#include "screens/main_screen.h"
#include "screens/user_session.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "users/user_list.h"

namespace screens {

using namespace ui;

namespace {

namespace ev = machine_events;

constexpr int16_t kTitle = 740;
constexpr int16_t kRowId = 741;  // every row of the list
constexpr int16_t kRows = 10;
// ShowRows reaches the rows by table index rather than by id, because all ten share kRowId, so
// BuildTable's order (panel, title, then rows) must keep them at 2 to 11.
constexpr int16_t kFirstRowIndex = 2;  // after the panel and the title

// Messages: the title, the prompts' titles, the states shown in a row.
constexpr int kMsgTitle = 740;
constexpr int kMsgNewUser = 741;
constexpr int kMsgNewPin = 742;
constexpr int kMsgActive = 743;
constexpr int kMsgDisabled = 744;
constexpr int kMsgLockedOut = 745;

// The list and scroll position of one visit; replaced whole on each entry, so nothing carries over
// between visits.
struct Visit {
  users::UserList list;
  int cursor = 0;  // the user under the cursor
  int first = 0;   // the user in the top row
};
Visit visit;

// Fixed columns: the name padded or cut to 18, the role to 15, then the state, with the whole
// padded or cut to 56. The locked-out note shows only on an active user whose lock time is still
// ahead of the clock.
std::string RowText(const users::User& user) {
  std::string name = user.name;
  name.resize(18, ' ');
  std::string role(users::RoleName(user.role));
  role.resize(15, ' ');
  std::string state = MessageText(user.active ? kMsgActive : kMsgDisabled);
  if (user.active && user.locked_until_ms > platform::CalendarMs()) state += ", " + MessageText(kMsgLockedOut);
  std::string text = name + role + state;
  text.resize(56, ' ');
  return text;
}

void ShowRows(ScreenTable& table) {
  // Scrolls just enough to keep the cursor in view: with first 0 and the cursor moved to 12, first
  // becomes 12 - 10 + 1 = 3, showing users 3 to 12.
  if (visit.cursor < visit.first) visit.first = visit.cursor;
  if (visit.cursor >= visit.first + kRows) visit.first = visit.cursor - kRows + 1;
  for (int16_t row = 0; row < kRows; ++row) {
    ScreenObject& object = table[static_cast<int16_t>(kFirstRowIndex + row)];
    const int index = visit.first + row;
    // Rows past the end of the list are blanked and never highlighted.
    const bool shown = index < static_cast<int>(visit.list.users.size());
    CopyText(object.text, kMaxText, shown ? RowText(visit.list.users[static_cast<std::size_t>(index)]) : std::string(56, ' '));
    object.highlight = shown && index == visit.cursor ? 2 : 0;
    object.redraw = 1;
  }
  DrawTable(table);
}

// Null when the list is empty, which makes F5, F6 and F7 do nothing.
users::User* UserUnderCursor() {
  if (visit.cursor < 0 || visit.cursor >= static_cast<int>(visit.list.users.size())) return nullptr;
  return &visit.list.users[static_cast<std::size_t>(visit.cursor)];
}

// The change in the trail (as the administrator's, the acting user), then
// in the file; the list read again either way, so the screen shows what the
// file holds.
void Keep(ev::ServiceKind kind, const std::string& name, std::vector<ev::FieldChange> changes) {
  // The user's name is the target of the action. WaitUntilKept(2000) runs before the save, so the
  // trail record is attempted before the file changes.
  ev::Announce(ev::ServiceAction{platform::CalendarMs(), kind, ev::AccessLevel::Operator, name, std::move(changes)});
  ev::WaitUntilKept(2000);
  SaveUserList(visit.list);
  // If the reload fails, the edited list in memory stays. Either way, UserListChanged gets what
  // the screen now holds.
  if (auto list = LoadUserList()) visit.list = std::move(*list);
  UserListChanged(visit.list);
}

void Refuse(const std::string& why) {
  ShowMessageBox(UserManagementTable(), MessageText(MSG_ATTENTION), why, BOX_OK);
}

// A new PIN typed twice; its hash, or nothing after the reason was told.
std::optional<std::string> NewPinHash(TypedLogIn& typed) {
  // Checks in order: the PIN rules, then the second entry must match (message 731). A failed hash
  // gives message 732.
  std::string problem = users::PinProblem(typed.pin);
  if (problem.empty() && typed.pin != typed.pin_again) problem = MessageText(731);
  std::optional<std::string> hash;
  if (problem.empty()) hash = platform::HashSecret(typed.pin);
  // Both typed PINs are wiped on every path, before any refusal is shown.
  platform::WipeSecret(typed.pin);
  platform::WipeSecret(typed.pin_again);
  if (problem.empty() && !hash) problem = MessageText(732);
  if (!problem.empty()) {
    Refuse(problem);
    return std::nullopt;
  }
  return hash;
}

void AddNewUser() {
  TypedLogIn typed = AskNameAndNewPin(kMsgNewUser, "");
  if (!typed.confirmed) return;
  const std::string name = typed.name;
  // A refused name returns before NewPinHash is called, so the PINs must be wiped here instead.
  if (std::string problem = users::NameProblem(name); !problem.empty()) {
    platform::WipeSecret(typed.pin);
    platform::WipeSecret(typed.pin_again);
    return Refuse(problem);
  }
  auto hash = NewPinHash(typed);
  if (!hash) return;
  // A new user is an operator; F5 gives another role.
  if (std::string problem = users::AddUser(visit.list, name, users::Role::Operator, *hash); !problem.empty())
    return Refuse(problem);
  // Puts the cursor on the list's last entry before Keep reads the file again.
  visit.cursor = static_cast<int>(visit.list.users.size()) - 1;
  Keep(ev::ServiceKind::UserAdded, name,
       {{"role", "", std::string(users::RoleName(users::Role::Operator))}, {"active", "", "yes"}});
}

void NextRole() {
  users::User* user = UserUnderCursor();
  if (user == nullptr) return;
  const users::Role old_role = user->role;
  // Steps through the roles in order and wraps: role kRoleCount - 1 goes back to role 0.
  const auto new_role = static_cast<users::Role>((static_cast<int>(old_role) + 1) % users::kRoleCount);
  const std::string name = user->name;
  if (std::string problem = users::ChangeRole(visit.list, name, new_role); !problem.empty()) return Refuse(problem);
  Keep(ev::ServiceKind::UserChanged, name,
       {{"role", std::string(users::RoleName(old_role)), std::string(users::RoleName(new_role))}});
}

void ResetPinOfUser() {
  users::User* user = UserUnderCursor();
  if (user == nullptr) return;
  const std::string name = user->name;
  TypedLogIn typed = AskNameAndNewPin(kMsgNewPin, name);
  if (!typed.confirmed) return;
  auto hash = NewPinHash(typed);
  if (!hash) return;
  if (std::string problem = users::ResetPin(visit.list, name, *hash); !problem.empty()) return Refuse(problem);
  // The PIN itself goes nowhere: the trail says it was reset.
  Keep(ev::ServiceKind::UserChanged, name, {{"pin", "", "reset"}});
}

void ToggleActive() {
  users::User* user = UserUnderCursor();
  if (user == nullptr) return;
  const std::string name = user->name;
  // The new state is the opposite of the current one; the trail records the old and new states as
  // yes or no.
  const bool active = !user->active;
  if (std::string problem = users::SetActive(visit.list, name, active); !problem.empty()) return Refuse(problem);
  Keep(ev::ServiceKind::UserChanged, name, {{"active", active ? "no" : "yes", active ? "yes" : "no"}});
}

// F1: what the screen is for and what its keys do (messages 680-683).
const HelpTopic& UserManagementHelp() {
  static const HelpTopic topic{
      680,
      {
          "Help: gebruikers",
          "De gebruikers met hun rol en toestand. Gebruikers worden nooit gewist, alleen uitgeschakeld.",
          "Pijl omhoog / omlaag: gebruiker kiezen. F4 Nieuw: gebruiker toevoegen (als bediener). F5 Rol: "
          "volgende rol.",
          "F6 PIN: nieuwe PIN. F7 Aan/Uit: in- of uitschakelen. F3 Terug of Esc: terug naar het hoofdscherm.",
      }};
  return topic;
}

ScreenTable BuildTable() {
  std::vector<ScreenObject> rows;
  rows.push_back(ScreenObject(0, OBJ_PANEL, 60, 40, 520, 400));
  rows.push_back(ScreenObject(kTitle, OBJ_TITLE, 63, 43, 514, 16, 0, "Gebruikers"));
  for (int16_t row = 0; row < kRows; ++row)
    rows.push_back(ScreenObject(kRowId, OBJ_BUTTON, 80, static_cast<int16_t>(75 + 28 * row), 480, 22));
  rows.push_back(ScreenObject(203, OBJ_BUTTON, 75, 400, 95, 24, KEY_F3, "F3 Terug"));
  rows.push_back(ScreenObject(204, OBJ_BUTTON, 175, 400, 95, 24, KEY_F4, "F4 Nieuw"));
  rows.push_back(ScreenObject(205, OBJ_BUTTON, 275, 400, 95, 24, KEY_F5, "F5 Rol"));
  rows.push_back(ScreenObject(206, OBJ_BUTTON, 375, 400, 95, 24, KEY_F6, "F6 PIN"));
  rows.push_back(ScreenObject(207, OBJ_BUTTON, 475, 400, 95, 24, KEY_F7, "F7 Aan/Uit"));
  return ScreenTable(rows);
}

}  // namespace

ScreenTable& UserManagementTable() {
  static ScreenTable table = BuildTable();
  return table;
}

service::ScreenLanguage UserManagementLanguage() {
  return {"users", UserManagementTable, {}, {service::HelpPlace(UserManagementHelp())}};
}

// Returns at once, drawing nothing, when the list cannot be loaded.
void UserManagementScreen() {
  auto list = LoadUserList();
  if (!list) return;
  // The cursor and the scroll position start at the top on every entry.
  visit = Visit{std::move(*list), 0, 0};
  ScreenTable& table = UserManagementTable();
  const HelpScope help(&UserManagementHelp());
  SetObjectText(table, kTitle, MessageText(kMsgTitle));
  RedrawTable(table);
  for (;;) {
    ShowRows(table);
    const int16_t key = ReadKey(0);
    FlushKeys();
    const int count = static_cast<int>(visit.list.users.size());
    switch (key) {
      case KEY_UP:
        if (visit.cursor > 0) --visit.cursor;
        break;
      case KEY_DOWN:
        // The cursor stops at the last user; on an empty list count is 0, so the cursor stays at
        // 0.
        if (visit.cursor + 1 < count) ++visit.cursor;
        break;
      case KEY_F4:
        AddNewUser();
        break;
      case KEY_F5:
        NextRole();
        break;
      case KEY_F6:
        ResetPinOfUser();
        break;
      case KEY_F7:
        ToggleActive();
        break;
      case KEY_F3:
      case KEY_ESC:
        // Leaving redraws the background and the main screen's mode buttons, as the forced close
        // below also does.
        DrawScreenBackground();
        RefreshModeButtons();
        return;
      default:
        break;
    }
    // A change may have logged the administrator out (disabled, or no
    // longer an administrator): the screen closes then.
    if (!MayStillManageUsers()) {
      DrawScreenBackground();
      RefreshModeButtons();
      return;
    }
    // Runs after every key that did not close the screen; ShowRows then refills the rows at the
    // top of the loop.
    RedrawTable(table);
  }
}

}  // namespace screens
