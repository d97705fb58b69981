/*
 * Holds the process-wide event state: the subscribers, the running program, the acting user and
 * one pending reason. Announce first updates the running program from a ProgramStarted. If the
 * event is an action lacking a user while one acts, or an action that takes the pending reason,
 * subscribers get a stamped copy; otherwise they get the event itself, in order of subscription. A
 * reason from GiveReason is attached to the first service action of a listed kind and then
 * forgotten. ChangedFields and AllFields build the field lists that actions carry.
 */
#include "link/machine_events.h"

#include "link/action_reason.h"

#include <algorithm>

namespace machine_events {

namespace {

// At most a few subscribers, registered at start-up.
std::vector<Subscriber*>& Subscribers() {
  static std::vector<Subscriber*> subscribers;
  return subscribers;
}

// Stays -1 until a ProgramStarted is announced.
int16_t running_program = -1;
std::string acting_user;

struct PendingReason {
  std::vector<ServiceKind> kinds;
  std::string reason;
};
// Holds only one reason; each GiveReason replaces the last one.
PendingReason pending_reason;

// Whether the event is an action that the reason given is for.
bool TakesReason(const Event& event) {
  const auto* action = std::get_if<ServiceAction>(&event);
  // An empty reason is never taken, so the cleared state matches no action.
  return action != nullptr && !pending_reason.reason.empty() &&
         std::find(pending_reason.kinds.begin(), pending_reason.kinds.end(), action->kind) !=
             pending_reason.kinds.end();
}

// Whether the event is an action that names no user yet.
template <typename Action>
bool NeedsUser(const Event& event) {
  const auto* action = std::get_if<Action>(&event);
  return action != nullptr && action->user.empty();
}

// Puts the acting user into such an action.
template <typename Action>
void PutUser(Event& event) {
  if (auto* action = std::get_if<Action>(&event); action != nullptr && action->user.empty())
    action->user = acting_user;
}

const NamedValue* Named(const std::vector<NamedValue>& values, const std::string& name) {
  for (const NamedValue& value : values)
    if (value.name == name) return &value;
  return nullptr;
}

}  // namespace

const char* AccessLevelName(AccessLevel level) {
  switch (level) {
    case AccessLevel::Operator:
      return "operator";
    case AccessLevel::AccessCode:
      return "access code";
    case AccessLevel::ServicePassword:
      return "service password";
    case AccessLevel::RemoteToken:
      return "remote key token";
  }
  // Reached only for a value outside the four enumerators.
  return "operator";
}

const char* ServiceKindName(ServiceKind kind) {
  static constexpr const char* kNames[] = {
      "program saved",       "program deleted",    "counts set",          "counts reset",
      "calibration action",  "configuration saved", "configuration sent", "basic settings sent",
      "language changed",    "backup chosen",       "remote key session started", "remote key session ended",
      "command refused",    "basic settings stored",
      "user logged in",     "user logged out",     "user locked out",    "user lockout ended",
      "user added",         "user changed",
  };
  const auto index = static_cast<std::size_t>(kind);
  // Indexed by the enumerator's value, so the names keep the enum's order; a value past the table
  // gives "?".
  return index < std::size(kNames) ? kNames[index] : "?";
}

void Subscribe(Subscriber& subscriber) {
  auto& subscribers = Subscribers();
  // Subscribing twice keeps one entry, so a subscriber is told each event once.
  if (std::find(subscribers.begin(), subscribers.end(), &subscriber) == subscribers.end())
    subscribers.push_back(&subscriber);
}

void Unsubscribe(Subscriber& subscriber) { std::erase(Subscribers(), &subscriber); }

void Announce(const Event& event) {
  // The running program is set before subscribers are called, so one that asks RunningProgram sees
  // the new program.
  if (const auto* started = std::get_if<ProgramStarted>(&event)) running_program = started->program;
  const bool takes_reason = TakesReason(event);
  // A copy is made only when a user or a reason must be added. While no user acts, only a reason
  // can cause the copy.
  if (takes_reason || (!acting_user.empty() && (NeedsUser<ServiceAction>(event) ||
                                                NeedsUser<ProgramStarted>(event) || NeedsUser<NominalSet>(event)))) {
    Event stamped = event;
    PutUser<ServiceAction>(stamped);
    PutUser<ProgramStarted>(stamped);
    PutUser<NominalSet>(stamped);
    if (takes_reason) {
      // The reason follows the action's own changes with an empty old value, and is forgotten so
      // that it goes to one action only.
      std::get<ServiceAction>(stamped).changes.push_back({"reason", "", pending_reason.reason});
      ForgetReason();
    }
    for (Subscriber* subscriber : Subscribers()) subscriber->OnEvent(stamped);
    return;
  }
  for (Subscriber* subscriber : Subscribers()) subscriber->OnEvent(event);
}

void SetActingUser(std::string user) { acting_user = std::move(user); }

void GiveReason(std::vector<ServiceKind> kinds, std::string reason) {
  pending_reason = PendingReason{std::move(kinds), std::move(reason)};
}

void ForgetReason() { pending_reason = PendingReason{}; }

const std::string& ActingUser() { return acting_user; }

int16_t RunningProgram() { return running_program; }

namespace {
KeptWait kept_wait = nullptr;
}  // namespace

void SetKeptWait(KeptWait wait) { kept_wait = wait; }

// False when no wait has been set.
bool WaitUntilKept(int64_t timeout_ms) { return kept_wait != nullptr && kept_wait(timeout_ms); }

std::vector<FieldChange> ChangedFields(const std::vector<NamedValue>& before, const std::vector<NamedValue>& after) {
  std::vector<FieldChange> changes;
  for (const NamedValue& value : after) {
    // Named returns the first field of a name, so with duplicate names only the first is compared.
    const NamedValue* old = Named(before, value.name);
    if (old == nullptr || old->value != value.value)
      changes.push_back({value.name, old != nullptr ? old->value : "", value.value});
  }
  for (const NamedValue& old : before)
    if (Named(after, old.name) == nullptr) changes.push_back({old.name, old.value, ""});
  return changes;
}

std::vector<FieldChange> AllFields(const std::vector<NamedValue>& values, bool as_new) {
  std::vector<FieldChange> changes;
  for (const NamedValue& value : values)
    changes.push_back(as_new ? FieldChange{value.name, "", value.value} : FieldChange{value.name, value.value, ""});
  return changes;
}

}  // namespace machine_events
