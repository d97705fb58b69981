#include "screens/calibration_screen.h"

#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "link/bucket_screen_values.h"
#include "link/command_queue.h"
#include "link/live_values.h"
#include "link/machine_events.h"
#include "link/protocol_constants.h"
#include "link/status_block.h"
#include "link/status_poll.h"
#include "platform/clock.h"
#include "screens/access_codes.h"
#include "screens/bucket_rows.h"
#include "screens/bucket_screen_presenter.h"
#include "screens/refused_command.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "screens/hand_mode_guard.h"
#include "formats/machine_config.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/notices.h"
#include "ui/render.h"
#include "ui/screen_object.h"
#include "users/permission.h"

namespace screens {

using namespace ui;

namespace {

constexpr BucketRowLook kLook{196, 197, "ADC", 32, false};

constexpr int16_t kResetButton = 204;

// Messages of the questions and reports.
constexpr int kMsgGainOneTitle = 260;
constexpr int kMsgGainOne = 261;
constexpr int kMsgCardZero = 262;
constexpr int kMsgCardZeroTitle = 263;
constexpr int kMsgCardGain = 264;
constexpr int kMsgCardGainTitle = 265;
constexpr int kMsgStartCycle = 266;
constexpr int kMsgCycleTitle = 267;
constexpr int kMsgEmptyBucket = 268;
constexpr int kMsgPlaceWeight = 269;
constexpr int kMsgCycleDone = 270;
constexpr int kMsgReportTitle = 271;
constexpr int kMsgCycleBroken = 272;
constexpr int kMsgUnitGaveUp = 761;
constexpr int kMsgCalibrateAgain = 762;
constexpr int kMsgCycleRunning = 763;

// The bucket states the calibration cycle waits for; the unit runs the
// cycle itself and the console only follows it.
constexpr uint8_t kStateWeightWanted = 18;
constexpr uint8_t kStateRemoveWeight = 20;
// The states of a bucket in its calibration cycle: from waiting for it
// (15) to calibrated (21).
constexpr int kFirstCycleState = 15;
constexpr int kLastCycleState = 21;
// How long a bucket seen in its cycle must show other states before the
// console takes the cycle as given up by the unit.
constexpr int64_t kCycleLeftMs = 3000;

// How often a wait of the cycle looks at the bucket's state (hundredths).
constexpr int16_t kCycleLookHundredths = 30;

// Commands: group 1 item 3 asks for converter counts on page 1; groups 7
// and 6 set a bucket's card zero and card gain, group 2 starts its
// calibration cycle; action 6 sets its gain to 1.
constexpr uint8_t kGroupValueView = 1;
constexpr uint8_t kItemConverterCounts = 3;
constexpr uint8_t kGroupCalibrationCycle = 2;
constexpr uint8_t kGroupCardGain = 6;
constexpr uint8_t kGroupCardZero = 7;
constexpr uint8_t kActionGainOne = 6;

// One visit of the screen: the cursor, and whether the access code has been
// given (it is asked at most once a visit).
struct Visit {
  int16_t cursor = -1;
  bool access_given = false;
};
Visit visit;

ScreenTable& Table() { return CalibrationTable(); }

int Bucket() { return SelectedBucket(); }
uint8_t BucketByte() { return static_cast<uint8_t>(Bucket() - 1); }

std::string AboutBucket(int message) { return FormatMessage(message, {static_cast<long>(Bucket())}); }

// The figure of a weight in a text: digits, perhaps a fraction, and a unit.
const std::regex& FixedWeight() {
  static const std::regex figure("[0-9]+([.,][0-9]+)? ?(kg|lb|g)\\b");
  return figure;
}

// How many values a message text asks for ("%%" is a percent sign).
int Conversions(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    ++count;
  }
  return count;
}

// The message asking for the reference weight, with the weight the machine
// is configured for (as the Info window shows it) and the bucket. A
// language may name the two in either order. A message file made when the
// text was fixed names only the bucket and a weight of its own: that weight
// gives way to the configured one, and where the text names none, the
// weight goes on a line of its own.
std::string PlaceWeightText(int bucket) {
  const std::string weight = formats::ReferenceWeightText(formats::machine_config, ui::DecimalSeparator());
  const std::string& text = MessageText(kMsgPlaceWeight);
  const long number = bucket;
  if (Conversions(text) == 2) {
    if (auto filled = FormatIfFitting(text, {weight, number})) return *filled;
    if (auto filled = FormatIfFitting(text, {number, weight})) return *filled;
  }
  if (Conversions(text) == 1) {
    if (auto filled = FormatIfFitting(text, {number})) {
      std::smatch figure;
      if (!std::regex_search(*filled, figure, FixedWeight())) return *filled + "\n" + weight;
      return figure.prefix().str() + weight + figure.suffix().str();
    }
  }
  return FormatMessage(kMsgPlaceWeight, {weight, number});
}

bool Confirmed(int title, int text) {
  return ShowMessageBox(Table(), MessageText(title), AboutBucket(text), BOX_YES_NO) == 1;
}

bool AccessGiven() {
  if (!visit.access_given && AskAccessCode() == 1) visit.access_given = true;
  return visit.access_given;
}

int BucketState(int bucket) {
  return unit_link::StatusByte(static_cast<int>(protocol::status::kBucketStates) + bucket - 1);
}

// The bucket's state as the unit's last page 1 gave it, once it has.
std::optional<int> BucketStateOfPage1(int bucket) {
  const auto& states = unit_link::CurrentLiveValues().bucket_states;
  if (!states.known) return std::nullopt;
  return states.value[static_cast<std::size_t>(bucket - 1)];
}

// How a wait of the cycle ended: the bucket reached the state, the operator
// broke it off (Esc or "F3 Annuleren"), or the unit left the cycle without
// it (it waits for the weight only so long, then goes on by itself).
enum class CycleWait { Reached, BrokenOff, UnitGaveUp };

bool InCycle(int state) { return state >= kFirstCycleState && state <= kLastCycleState; }

// Keeps reading keys (the poll runs inside the wait, so the states stay
// current) until the bucket shows the state (or a later step of the
// cycle), the operator breaks the wait off, or the bucket, once seen in the
// cycle, shows a state the cycle has not: then the unit has given the cycle
// up.
// "F3 Annuleren" breaks the wait off as Esc does: on a panel without a
// keyboard it is the finger's way out of a cycle whose weight never comes.
// Any other key or tap says on the status line how to break off.
CycleWait FollowBucketUntil(int bucket, uint8_t state, bool seen_in_cycle) {
  std::optional<int64_t> out_of_cycle_since_ms;
  for (;;) {
    const int16_t key = ReadKey(kCycleLookHundredths);
    if (key == KEY_ESC || key == KEY_F3) return CycleWait::BrokenOff;
    if (key != KEY_NONE) PostStatusLineHint(MessageText(kMsgCycleRunning));
    if (BucketState(bucket) == state) return CycleWait::Reached;
    // Whether the cycle goes on is read from the bucket states of the
    // unit's page 1 alone (the other pages hold other bytes there).
    const std::optional<int> now = BucketStateOfPage1(bucket);
    if (!now) continue;
    // A step the unit took on by itself is reached too.
    if (InCycle(*now) && *now >= state) return CycleWait::Reached;
    if (InCycle(*now)) {
      seen_in_cycle = true;
      out_of_cycle_since_ms.reset();
    } else if (seen_in_cycle) {
      // A state outside the cycle for a moment may be another of the
      // bucket's actions ending; for longer than any step lasts, the cycle
      // is over.
      const int64_t now_ms = platform::MonotonicMs();
      if (!out_of_cycle_since_ms) out_of_cycle_since_ms = now_ms;
      if (now_ms - *out_of_cycle_since_ms >= kCycleLeftMs) return CycleWait::UnitGaveUp;
    }
  }
}

// A calibration action the unit was told of, for the audit trail: which
// bucket, what was done, how it ended, and whether the access code was
// needed for it.
void AnnounceAction(const char* action, const std::string& outcome, bool behind_access_code) {
  machine_events::Announce(machine_events::ServiceAction{
      platform::CalendarMs(), machine_events::ServiceKind::CalibrationAction,
      behind_access_code ? machine_events::AccessLevel::AccessCode : machine_events::AccessLevel::Operator,
      "weegbak " + std::to_string(Bucket()), {{action, "", outcome}}});
}

// An action the queue sent is audited as sent; one it refused (the unit
// has not answered for the link-down limit) is told and audited as refused.
void AnnounceSentOrRefused(int16_t sent, const char* action, bool behind_access_code) {
  if (sent != 0) {
    AnnounceAction(action, "verzonden", behind_access_code);
    return;
  }
  TellCommandRefused(Table(), MSG_NOTHING_SENT, "weegbak " + std::to_string(Bucket()) + ": " + action,
                     behind_access_code ? machine_events::AccessLevel::AccessCode : machine_events::AccessLevel::Operator);
}

// The unit went on without the operator: said so, with what to do.
void ReportUnitGaveUp() {
  AnnounceAction("IJken", "weegunit wachtte niet langer", true);
  ShowMessageBox(Table(), MessageText(kMsgReportTitle), AboutBucket(kMsgUnitGaveUp) + "\n" + MessageText(kMsgCalibrateAgain),
                 BOX_OK);
}

void ResetMachine() {
  PressButton(Table(), kResetButton, 2);
  const int16_t sent = unit_link::SendResetSequence();
  PressButton(Table(), kResetButton, 0);
  AnnounceSentOrRefused(sent, "Reset", false);
}

void SetGainOne() {
  if (!Confirmed(kMsgGainOneTitle, kMsgGainOne)) return;
  AnnounceSentOrRefused(unit_link::QueueBucketCommand(protocol::kCmdAction, kActionGainOne, BucketByte()), "Gain 1",
                        true);
}

void SetCardZero() {
  if (!Confirmed(kMsgCardZeroTitle, kMsgCardZero)) return;
  AnnounceSentOrRefused(unit_link::QueueSet(kGroupCardZero, BucketByte()), "Nulpunt", false);
}

void SetCardGain() {
  if (!Confirmed(kMsgCardGainTitle, kMsgCardGain)) return;
  AnnounceSentOrRefused(unit_link::QueueSet(kGroupCardGain, BucketByte()), "Versterking", true);
}

// The cycle with the reference weight: the unit tares the bucket, asks for
// the weight it was configured with (state 18), takes it, and asks for its removal (state 20). Esc
// breaks off a wait; nothing is sent to the unit then.
void RunCalibrationCycle() {
  const int bucket = Bucket();
  const std::string& title = MessageText(kMsgCycleTitle);
  if (ShowMessageBox(Table(), title, AboutBucket(kMsgStartCycle), BOX_YES_NO) != 1) return;
  ShowMessageBox(Table(), title, AboutBucket(kMsgEmptyBucket), BOX_OK);
  if (unit_link::QueueSet(kGroupCalibrationCycle, BucketByte()) == 0) {
    // The unit never heard of the cycle: waiting for its states would wait
    // for nothing.
    ShowValueNotWritten(Table(), title + " weegbak " + std::to_string(bucket));
    return;
  }
  CycleWait wait = FollowBucketUntil(bucket, kStateWeightWanted, false);
  if (wait == CycleWait::UnitGaveUp) {
    ReportUnitGaveUp();
    return;
  }
  if (ShowMessageBox(Table(), title, PlaceWeightText(bucket), BOX_OK) != 1) {
    AnnounceAction("IJken", "afgebroken", true);
    return;
  }
  if (wait != CycleWait::BrokenOff) wait = FollowBucketUntil(bucket, kStateRemoveWeight, true);
  if (wait == CycleWait::UnitGaveUp) {
    ReportUnitGaveUp();
    return;
  }
  const bool broken_off = wait == CycleWait::BrokenOff;
  AnnounceAction("IJken", broken_off ? "afgebroken" : "gereed", true);
  ShowMessageBox(Table(), MessageText(kMsgReportTitle), AboutBucket(broken_off ? kMsgCycleBroken : kMsgCycleDone),
                 BOX_OK);
}

// The keys that act on the machine: all only in hand operation, some only
// after the access code.
struct Action {
  int16_t key;
  bool needs_access_code;
  void (*run)();
};
constexpr Action kActions[] = {
    {KEY_F4, false, ResetMachine}, {KEY_F5, true, SetGainOne},         {KEY_F6, false, SetCardZero},
    {KEY_F7, true, SetCardGain},   {KEY_F8, true, RunCalibrationCycle},
};

void RunAction(int16_t key) {
  for (const Action& action : kActions) {
    if (action.key != key) continue;
    if (!users::Permitted(users::Action::CalibrationTest)) return;
    if (RequireHandMode(Table()) == 0) return;
    if (action.needs_access_code && !AccessGiven()) return;
    action.run();
    return;
  }
}

ScreenTable BuildCalibrationTable() {
  return BucketScreenTable(kLook, {
      ScreenObject(201, OBJ_BUTTON, 52, 367, 122, 24, KEY_F1, "F1 Help"),
      ScreenObject(202, OBJ_BUTTON, 190, 367, 122, 24, KEY_F2, "F2 Ok"),
      ScreenObject(203, OBJ_BUTTON, 328, 367, 122, 24, KEY_F3, "F3 Annuleren"),
      ScreenObject(kResetButton, OBJ_BUTTON, 466, 367, 122, 24, KEY_F4, "F4 Reset"),
      ScreenObject(205, OBJ_BUTTON, 52, 396, 122, 24, KEY_F5, "F5 Gain 1"),
      ScreenObject(206, OBJ_BUTTON, 190, 396, 122, 24, KEY_F6, "F6 Nulpunt"),
      ScreenObject(207, OBJ_BUTTON, 328, 396, 122, 24, KEY_F7, "F7 Versterking"),
      ScreenObject(208, OBJ_BUTTON, 466, 396, 122, 24, KEY_F8, "F8 IJken"),
  });
}

}  // namespace

ScreenTable& CalibrationTable() {
  static ScreenTable table = BuildCalibrationTable();
  return table;
}

namespace {

// F1: what the screen is for and what its keys do (messages 610-615).
const ui::HelpTopic& CalibrationHelp() {
  static const ui::HelpTopic topic{
      610,
      {
          "Help: ijken",
          "De weegbakken ijken; acties alleen in handbediening. F5, F7 en F8 vragen de toegangscode.",
          "Pijl omhoog / omlaag: weegbak kiezen; Alt + nummer kiest hem (Alt+3, Alt+0 Alt+3, Alt+1 Alt+2). F4 Reset: de machine resetten.",
          "F5 Gain 1: gain op 1. F6 Nulpunt: kaartnulpunt met lege bak. F7 Versterking: kaartgain met volle bak.",
          "F8 IJken: ijkcyclus met het ijkgewicht; Esc of F3 Annuleren breekt hem af.",
          "Esc: menu verlaten. Tab / Shift+Tab: volgend / vorig tabblad.",
      }};
  return topic;
}

}  // namespace

service::ScreenLanguage CalibrationLanguage() {
  return {"calibration",
          CalibrationTable,
          {
              {39, 39, {194, 195}},
              {40, 40, {196, 197}},
              {6, 6, {201}},
              {8, 8, {202}},
              {25, 25, {203}},
              {44, 44, {204}},
              {152, 155, {205, 206, 207, 208}},
          },
          {service::HelpPlace(CalibrationHelp())}};
}

void ShowCalibrationBuckets(int visible) { ShowBucketRows(Table(), kLook, visible); }

int16_t CalibrationScreen(int16_t /*entry_index*/) {
  const ui::HelpScope help(&CalibrationHelp());
  ScreenTable& table = Table();
  RegisterBucketScreen(table, unit_link::BucketValueView::ConverterCounts);
  visit = Visit{};
  DrawTable(table);
  unit_link::QueueSet(kGroupValueView, kItemConverterCounts);
  visit.cursor = PlaceBucketCursorOnFirst(table);
  for (;;) {
    const int16_t key = ReadBucketScreenKey(table, visit.cursor);
    if (key == KEY_TAB || key == KEY_SHIFT_TAB || key == KEY_ESC) return key;
    RunAction(key);
  }
}

}  // namespace screens
