// What happens on the machine and at the console, told to whoever listens.
//
// The status poll announces what it sees in the unit's status (packs
// delivered, counts that jumped or went back, hand/automatic, alarms on the
// status line, the link lost and restored); the screens announce what the
// operator and the service staff did (a program started, saved or deleted, a
// count set or reset, a calibration action, the machine configuration saved
// or sent, basic settings sent, a language chosen, a backup action chosen, a
// nominal quantity set).
//
// Subscribers (the production record, the audit trail) register once at
// start-up. Announce calls each of them in the caller's thread, inside the
// poll or the screen's key loop, so a subscriber must only take the event and
// return: no file, database or network work there. A pack announcement
// carries no heap memory, so announcing one costs a copy of a few words per
// subscriber.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace machine_events {

// The access that allowed an action: none beyond the operator's, the access
// code (the machine number, before the calibration screen's actions), or the
// service password (before the configuration pages).
// A remote key session is a browser that typed with the view's key token.
enum class AccessLevel : uint8_t { Operator, AccessCode, ServicePassword, RemoteToken };
const char* AccessLevelName(AccessLevel level);

// Lanes are the two discharge sides, 'A' and 'B'.
using Lane = char;

// Time stamps are calendar milliseconds (since 1970, UTC).

// One pack discharged on a lane, with the weight the unit reported for it.
// weight is in the program's unit: grams, or 1/32 kg in accumulation.
struct PackDelivered {
  int64_t time_ms = 0;
  Lane lane = 'A';
  int16_t program = -1;  // zero-based number of the running program, -1 none
  uint16_t weight = 0;
  uint16_t set_weight = 0;  // the unit's set weight at that moment
  bool accumulation = false;
};

// Packs that the lane's counter went up by without the console seeing their
// weights (the count jumped between two replies, or while the link was down).
struct PacksWithoutWeight {
  int64_t time_ms = 0;
  Lane lane = 'A';
  int16_t program = -1;
  uint32_t packs = 0;
};

// The lane's packed counter went back: reset by the console (it had sent
// the reset) or at the unit. A counter passing 65535 to 0 is no such event.
struct CountWentBack {
  int64_t time_ms = 0;
  Lane lane = 'A';
  uint16_t old_count = 0;
  uint16_t new_count = 0;
  bool reset_sent = false;  // the console had sent the lane's reset
};

// A program made the running one. `restored` is set when the console comes
// up with the program that ran before it stopped, which is no new start.
struct ProgramStarted {
  int64_t time_ms = 0;
  int16_t program = -1;
  std::string name;
  uint16_t set_weight = 0;
  bool accumulation = false;
  bool restored = false;
  AccessLevel access = AccessLevel::Operator;
  std::string user{};  // who acted (see ActingUser)
};

// The unit switched between hand and automatic operation.
struct HandModeChanged {
  int64_t time_ms = 0;
  bool hand = false;
};

// An alarm or fault on the status line came (raised) or went (cleared); the
// text is the status line's, so one alarm is one text.
struct AlarmChanged {
  int64_t time_ms = 0;
  bool raised = false;
  std::string text;
};

// The link to the unit broke (up false) or came back (up true).
struct LinkChanged {
  int64_t time_ms = 0;
  bool up = false;
};

// One value of a record before and after a change, as shown to a person.
struct FieldChange {
  std::string field;
  std::string old_value;
  std::string new_value;
};

enum class ServiceKind : uint8_t {
  ProgramSaved,
  ProgramDeleted,
  CountsSet,
  CountsReset,
  CalibrationAction,
  ConfigurationSaved,
  ConfigurationSent,
  BasicSettingsSent,
  LanguageChanged,
  BackupChosen,
  RemoteKeySessionStarted,  // subject: the browser's address
  RemoteKeySessionEnded,
  // A command the operator gave that never reached the unit (it had not
  // answered for the link-down limit, or communication is off): subject
  // names the command, the change says why.
  CommandRefused,
  // The basic settings copied into the program files (subject: which).
  BasicSettingsStored,
  // Named users (subject: the user's name).
  UserLoggedIn,
  UserLoggedOut,   // changes say why: asked, idle time
  UserLockedOut,   // too many wrong PINs; the change says until when
  UserLockoutEnded,
  UserAdded,
  UserChanged,     // role, PIN reset, disabled or enabled
};
const char* ServiceKindName(ServiceKind kind);

// An action taken at the console's screens, with what it changed field by
// field. `subject` names what was acted on ("PRG_04.USR", "weegbak 3",
// "mach.cfg", ...).
struct ServiceAction {
  int64_t time_ms = 0;
  ServiceKind kind = ServiceKind::ProgramSaved;
  AccessLevel access = AccessLevel::Operator;
  std::string subject;
  std::vector<FieldChange> changes;
  std::string user{};  // who acted (see ActingUser)
};

// A program's nominal (declared) quantity set on the "Productie" screen; it
// applies from the program's next run, or at once while its run has no
// weighed pack yet.
struct NominalSet {
  int64_t time_ms = 0;
  int16_t program = -1;
  int64_t old_nominal_g = 0;
  int64_t nominal_g = 0;
  AccessLevel access = AccessLevel::Operator;
  std::string user{};  // who acted (see ActingUser)
};

using Event = std::variant<PackDelivered, PacksWithoutWeight, CountWentBack, ProgramStarted, HandModeChanged,
                           AlarmChanged, LinkChanged, ServiceAction, NominalSet>;

class Subscriber {
 public:
  virtual ~Subscriber() = default;
  // Called in the announcer's thread; must return at once.
  virtual void OnEvent(const Event& event) = 0;
};

// Subscribers are not owned; a subscriber unsubscribes before it goes.
void Subscribe(Subscriber& subscriber);
void Unsubscribe(Subscriber& subscriber);

// Announces the event. An action (a service action, a program started, a
// nominal set) that names no user is announced as the acting user's.
void Announce(const Event& event);

// Who acts at the console, put into every action announced without a user:
// with named users switched on, the user logged in, "console" while nobody
// is (what the console does by itself), "remote:<name>" while keys from the
// browser view are carried out. Empty while users are off: actions then
// name only the access level, as they always have.
void SetActingUser(std::string user);
const std::string& ActingUser();

// Before work that a kill could leave half done (the basic settings copied
// into ninety files), the audit trail must already hold what is about to
// happen: waits until the subscribers that keep events (the production
// record) have them on disk, at most timeout_ms. False when they could not
// say so in time (or none keeps events); the work goes on either way, with
// its own journal.
using KeptWait = bool (*)(int64_t timeout_ms);
void SetKeptWait(KeptWait wait);
bool WaitUntilKept(int64_t timeout_ms);

// The running program as the last ProgramStarted announced it (-1 none), so
// the poll can name it in the packs it announces.
int16_t RunningProgram();

// A named value list, for making field-by-field changes.
struct NamedValue {
  std::string name;
  std::string value;
};
// The fields whose values differ, in the order of `after`; fields only in
// one of the lists are shown with an empty value on the other side.
std::vector<FieldChange> ChangedFields(const std::vector<NamedValue>& before, const std::vector<NamedValue>& after);
// Every field as a change from nothing (created) or to nothing (deleted).
std::vector<FieldChange> AllFields(const std::vector<NamedValue>& values, bool as_new);

}  // namespace machine_events
