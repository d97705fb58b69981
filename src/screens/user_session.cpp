#include "screens/user_session.h"

#include <algorithm>
#include <vector>

#include "link/action_reason.h"
#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pin_hash.h"
#include "screens/log_in_prompt.h"
#include "ui/key_activity.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/screen_object.h"
#include "users/log_in.h"
#include "users/user_file.h"
#include "users/user_settings.h"

namespace screens {

namespace {

namespace ev = machine_events;

// The console's own notices of the log-in.
constexpr int kNotPermitted = 723;
constexpr int kWrongPin = 724;
constexpr int kLockedOut = 725;
constexpr int kUnknownUser = 726;
constexpr int kUsersFileBad = 727;
constexpr int kPinsDiffer = 731;
constexpr int kNotSaved = 732;

// What the console does by itself, and while nobody is logged in.
constexpr const char* kConsoleUser = "console";

struct Session {
  bool logged_in = false;
  std::string name;
  users::Role role = users::Role::Operator;
  int64_t since_ms = 0;  // monotonic
};
Session session;
// Key sessions of the browser view going on.
int remote_sessions = 0;

std::string RemoteActor() {
  const std::string& name = users::CurrentUserSettings().remote_user;
  return "remote:" + (name.empty() ? std::string("view") : name);
}

std::string UsersPath() { return platform::HostPath(users::kUsersFile); }

// Who the actions announced from now on are done by.
void ActAsNow() {
  ev::SetActingUser(remote_sessions > 0 ? RemoteActor() : session.logged_in ? session.name : kConsoleUser);
}

// A user's event, in the trail as `by`'s.
void AnnounceUserEvent(ev::ServiceKind kind, const std::string& subject, std::vector<ev::FieldChange> changes,
                       const std::string& by) {
  ev::ServiceAction action{platform::CalendarMs(), kind, ev::AccessLevel::Operator, subject, std::move(changes)};
  action.user = by;
  ev::Announce(action);
}

void Tell(const std::string& text) {
  ui::ScreenTable* under = ui::CurrentTable();
  if (under == nullptr) return;
  ui::ShowMessageBox(*under, ui::MessageText(ui::MSG_ATTENTION), text, ui::BOX_OK);
}

std::string LocalTimeOf(int64_t calendar_ms) {
  // "2026-12-14T10:15:00+01:00" -> "2026-12-14 10:15"
  std::string text = platform::LocalIsoTime(calendar_ms / 1000).substr(0, 16);
  std::replace(text.begin(), text.end(), 'T', ' ');
  return text;
}

void LogOut(const char* why) {
  if (!session.logged_in) return;
  const std::string name = session.name;
  session = Session{};
  AnnounceUserEvent(ev::ServiceKind::UserLoggedOut, name, {{"reason", "", why}}, name);
  ActAsNow();
}

// The list, or nothing after telling why nobody can log in.
std::optional<users::UserList> LoadedUsers() {
  std::string error;
  auto list = users::LoadUsers(UsersPath(), error);
  if (!list) Tell(ui::MessageText(kUsersFileBad));
  return list;
}

bool SaveUsers(const users::UserList& list) {
  if (users::SaveUsers(UsersPath(), list).empty()) return true;
  Tell(ui::MessageText(kNotSaved));
  return false;
}

// The first administrator, asked for while there is no user at all.
bool MakeFirstAdministrator(users::UserList& list) {
  TypedLogIn typed = AskFirstAdministrator();
  if (!typed.confirmed) return false;
  std::string problem = users::NameProblem(typed.name);
  if (problem.empty()) problem = users::PinProblem(typed.pin);
  if (problem.empty() && typed.pin != typed.pin_again) problem = ui::MessageText(kPinsDiffer);
  std::optional<std::string> hash;
  if (problem.empty()) hash = platform::HashSecret(typed.pin);
  platform::WipeSecret(typed.pin);
  platform::WipeSecret(typed.pin_again);
  if (problem.empty() && !hash) problem = ui::MessageText(kNotSaved);
  if (problem.empty()) problem = users::AddUser(list, typed.name, users::Role::Administrator, *hash);
  if (!problem.empty()) {
    Tell(problem);
    return false;
  }
  // The trail holds the addition before the file does.
  AnnounceUserEvent(ev::ServiceKind::UserAdded, typed.name,
                    {{"role", "", std::string(users::RoleName(users::Role::Administrator))}, {"active", "", "yes"}},
                    kConsoleUser);
  ev::WaitUntilKept(2000);
  return SaveUsers(list);
}

// Asks for a log-in and checks it; true when a user is logged in now.
bool LogIn() {
  auto list = LoadedUsers();
  if (!list) return false;
  if (list->users.empty() && !MakeFirstAdministrator(*list)) return false;
  TypedLogIn typed = AskLogIn();
  if (!typed.confirmed) return false;
  const users::UserSettings& settings = users::CurrentUserSettings();
  const users::LogInOutcome outcome =
      users::TryLogIn(*list, typed.name, typed.pin, platform::CalendarMs(), settings, platform::SecretMatches);
  platform::WipeSecret(typed.pin);
  const users::User* user = list->Find(typed.name);
  if (outcome.list_changed) SaveUsers(*list);
  if (outcome.lockout_ended && user != nullptr)
    AnnounceUserEvent(ev::ServiceKind::UserLockoutEnded, user->name, {}, kConsoleUser);
  switch (outcome.result) {
    case users::LogInResult::LoggedIn:
      LogOut("another user");
      session = Session{true, user->name, user->role, platform::MonotonicMs()};
      ActAsNow();
      AnnounceUserEvent(ev::ServiceKind::UserLoggedIn, session.name,
                        {{"role", "", std::string(users::RoleName(session.role))}}, session.name);
      return true;
    case users::LogInResult::WrongPin:
      Tell(ui::FormatMessage(kWrongPin, {static_cast<long>(outcome.tries_left)}));
      return false;
    case users::LogInResult::LockedOutNow:
      AnnounceUserEvent(ev::ServiceKind::UserLockedOut, user->name,
                        {{"until", "", LocalTimeOf(outcome.locked_until_ms)}}, kConsoleUser);
      Tell(ui::FormatMessage(kLockedOut, {LocalTimeOf(outcome.locked_until_ms)}));
      return false;
    case users::LogInResult::LockedOut:
      Tell(ui::FormatMessage(kLockedOut, {LocalTimeOf(outcome.locked_until_ms)}));
      return false;
    case users::LogInResult::Unknown:
    case users::LogInResult::Disabled:
      // A name that is nobody's is not written anywhere: it may be a PIN
      // typed into the wrong field.
      Tell(ui::MessageText(kUnknownUser));
      return false;
  }
  return false;
}

}  // namespace

bool UsersOn() { return users::CurrentUserSettings().enabled; }

const std::string& LoggedInUser() { return session.name; }

// Whether the browser view's own user, as the list has it now, may take
// the action; never without such a user, or when it may no longer log in.
bool RemoteUserMay(users::Action action) {
  const std::string& name = users::CurrentUserSettings().remote_user;
  if (name.empty()) return false;
  std::string error;
  const auto list = users::LoadUsers(UsersPath(), error);
  const users::User* user = list ? list->Find(name) : nullptr;
  return user != nullptr && user->active && users::Allows(user->role, action);
}

// Where the plant asks for one, the reason for a change, kept for the
// action's audit entry; false when none was given (the action is not taken).
bool ReasonGiven(users::Action action) {
  ev::ForgetReason();
  if (!users::CurrentUserSettings().ask_reason) return true;
  struct Kinds {
    users::Action action;
    std::vector<ev::ServiceKind> kinds;
  };
  const Kinds table[] = {
      {users::Action::ProgramEdit, {ev::ServiceKind::ProgramSaved, ev::ServiceKind::ProgramDeleted}},
      {users::Action::Configuration, {ev::ServiceKind::ConfigurationSaved, ev::ServiceKind::ConfigurationSent}},
      {users::Action::Counts, {ev::ServiceKind::CountsSet, ev::ServiceKind::CountsReset}},
  };
  for (const Kinds& row : table) {
    if (row.action != action) continue;
    const auto reason = AskReason();
    if (!reason) return false;
    ev::GiveReason(row.kinds, *reason);
  }
  return true;
}

bool MayDo(users::Action action) {
  if (!UsersOn()) return true;
  if (remote_sessions > 0) {
    if (RemoteUserMay(action)) return ReasonGiven(action);
    Tell(ui::MessageText(kNotPermitted) + "\n" + std::string(users::ActionName(action)));
    return false;
  }
  CheckIdleLogout();
  if (!session.logged_in && !LogIn()) return false;
  if (users::Allows(session.role, action)) return ReasonGiven(action);
  Tell(ui::MessageText(kNotPermitted) + "\n" + std::string(users::ActionName(action)));
  return false;
}

void LogInOrOut() {
  // Nobody logs in or out at the panel from the browser.
  if (!UsersOn() || remote_sessions > 0) return;
  if (session.logged_in) {
    LogOut("asked");
    return;
  }
  LogIn();
}

void CheckIdleLogout() {
  const int64_t idle_ms = users::CurrentUserSettings().idle_logout_ms;
  if (!session.logged_in || idle_ms <= 0) return;
  const int64_t last_ms = std::max(ui::LastKeyMs(), session.since_ms);
  if (platform::MonotonicMs() - last_ms >= idle_ms) LogOut("idle time");
}

void StartUserSession() {
  if (!UsersOn()) return;
  ActAsNow();
  auto list = LoadedUsers();
  if (list && list->users.empty()) MakeFirstAdministrator(*list);
}

std::optional<users::UserList> LoadUserList() { return LoadedUsers(); }

bool SaveUserList(const users::UserList& list) { return SaveUsers(list); }

void UserListChanged(const users::UserList& list) {
  if (!session.logged_in) return;
  const users::User* user = list.Find(session.name);
  if (user == nullptr || !user->active) {
    LogOut("disabled");
    return;
  }
  session.role = user->role;
}

bool MayStillManageUsers() {
  return !UsersOn() || (session.logged_in && users::Allows(session.role, users::Action::UserManagement));
}

void RemoteKeySessionBegins() {
  if (!UsersOn()) return;
  ++remote_sessions;
  ActAsNow();
}

void RemoteKeySessionEnds() {
  if (!UsersOn() || remote_sessions == 0) return;
  --remote_sessions;
  ActAsNow();
}

std::string StatusLineUser() {
  if (!UsersOn()) return {};
  if (remote_sessions > 0) return RemoteActor();
  return session.logged_in ? session.name : "---";
}

}  // namespace screens
