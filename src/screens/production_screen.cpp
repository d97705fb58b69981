#include "screens/production_screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/outside_text.h"
#include "record/tolerable_negative_error.h"
#include "screens/options_menu.h"
#include "screens/production_figures.h"
#include "ui/field_edit.h"
#include "ui/form.h"
#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/render.h"
#include "ui/safe_format.h"
#include "ui/screen_hooks.h"
#include "ui/tab_menu.h"
#include "users/permission.h"

namespace screens {

using namespace ui;

namespace {

constexpr int16_t kCaption = 600;
constexpr int16_t kFirstValue = 630;      // 630 + 3 x row + column (A, B, both)
constexpr int16_t kNominalMark = 701;     // 701..703: nominal, T1, T2
constexpr int16_t kFirstMarkLabel = 704;  // 704..706
constexpr int16_t kFirstVerdict = 711;    // 711..713: mean, T1, T2
constexpr int16_t kGiveAwayValue = 721;
constexpr int16_t kNominalField = 723;
constexpr int16_t kWithoutWeightWhy = 724;
constexpr int16_t kIncomplete = 725;
constexpr int16_t kNominalNote = 726;
constexpr int16_t kFirstRunLine = 731;  // 731..735
constexpr int16_t kRunsPage = 737;

constexpr int kBars = 44;
constexpr int kRunsPerPage = 5;
// The chart: bars grow upward from the base, at most kChartHeight high.
constexpr int16_t kChartLeft = 352;
constexpr int16_t kBarStep = 6;
constexpr int16_t kBarWidth = 5;
constexpr int16_t kChartBase = 212;
constexpr int16_t kChartTop = 76;
constexpr int kChartHeight = kChartBase - kChartTop - 6;

ProductionSnapshotSource snapshot_source = nullptr;
std::string caption_format = "Programma %s   nominaal %s g   TNE %s g";
std::string give_away_format = "%s g deze run (%s %%), %s g per uur";
constexpr const char* kBuiltInCaption = "Programma %s   nominaal %s g   TNE %s g";
constexpr const char* kBuiltInGiveAway = "%s g deze run (%s %%), %s g per uur";
std::string no_record_text = "Geen productieregistratie";

// The tab's notes (see ProductionNote), built-in and in the language chosen.
constexpr const char* kBuiltInNotes[] = {
    "geteld; geen antwoord met gewicht",
    "Geen oordeel: %s van %s gewogen",
    "TNE volgens OIML R 87 (boven 10 kg)",
    "TNE 9 pct (onder 5 g)",
    "Nominaal %s g geldt vanaf de volgende run",
};
std::string note_texts[] = {kBuiltInNotes[0], kBuiltInNotes[1], kBuiltInNotes[2], kBuiltInNotes[3],
                            kBuiltInNotes[4]};

const std::string& NoteText(ProductionNote note) { return note_texts[static_cast<std::size_t>(note)]; }
const char* BuiltInNote(ProductionNote note) { return kBuiltInNotes[static_cast<std::size_t>(note)]; }

// A nominal quantity typed for the running program after its first weighed
// pack: it holds from the program's next run, which the tab says until
// that run begins.
struct WaitingNominal {
  int64_t run_id = -1;
  int64_t nominal_g = 0;
};
WaitingNominal waiting_nominal;

// The nominal quantity field's check (below).
int16_t ValidateNominal(int16_t index);

// The table index of the first bar; the bars follow one another.
int16_t first_bar_index = -1;

// The values' first column: right of the longest row label of the three
// languages ("Zonder gewicht", "Übergewicht g", 14 characters from x 17).
constexpr int16_t kValuesX = 136;

ScreenTable BuildProductionTable() {
  auto row_label = [](int16_t id, int row, const char* text) {
    return ScreenObject(id, OBJ_LABEL, 17, static_cast<int16_t>(90 + 13 * row), 0, 0, 0, text);
  };
  auto value = [](int row, int column) {
    return ScreenObject(static_cast<int16_t>(kFirstValue + 3 * row + column), OBJ_LABEL,
                        static_cast<int16_t>(kValuesX + 68 * column), static_cast<int16_t>(90 + 13 * row), 56, 0, 0,
                        "");
  };
  auto verdict = [](int16_t id, int16_t x, const char* text) {
    return ScreenObject(id, OBJ_BUTTON, x, 240, 190, 20, 0, text);
  };
  auto run_line = [](int i) {
    return ScreenObject(static_cast<int16_t>(kFirstRunLine + i), OBJ_LABEL, 17, static_cast<int16_t>(332 + 12 * i),
                        600, 0, 0, "");
  };
  std::vector<ScreenObject> rows = {
      ScreenObject(kCaption, OBJ_LABEL_BLUE, 17, 56, 600, 0, 0, ""),
      ScreenObject(620, OBJ_LABEL, kValuesX + 32, 76, 0, 0, 0, "A"),
      ScreenObject(621, OBJ_LABEL, kValuesX + 100, 76, 0, 0, 0, "B"),
      ScreenObject(622, OBJ_LABEL, kValuesX + 144, 76, 0, 0, 0, "Totaal"),
      row_label(611, 0, "Aantal"),
      row_label(612, 1, "Gewogen"),
      row_label(613, 2, "Gemiddeld g"),
      row_label(614, 3, "Std.afw. g"),
      row_label(615, 4, "Min g"),
      row_label(616, 5, "Max g"),
      row_label(617, 6, "Onder T1"),
      row_label(618, 7, "Onder T2"),
      row_label(619, 8, "Weggegeven g"),
      row_label(623, 9, "Zonder gewicht"),
      ScreenObject(kWithoutWeightWhy, OBJ_LABEL, 17, 220, 320, 0, 0, ""),
  };
  for (int row = 0; row < kFigureRows; ++row)
    for (int column = 0; column < 3; ++column) rows.push_back(value(row, column));
  rows.push_back(ScreenObject(0, OBJ_BOX, 340, 70, 285, 160));
  first_bar_index = static_cast<int16_t>(rows.size());
  // A bar grows upward from the base (its height is negative).
  for (int i = 0; i < kBars; ++i)
    rows.push_back(ScreenObject(0, OBJ_BAR_YELLOW, static_cast<int16_t>(kChartLeft + kBarStep * i), kChartBase,
                                kBarWidth, 0));
  for (int k = 0; k < 3; ++k) {
    rows.push_back(ScreenObject(static_cast<int16_t>(kNominalMark + k), OBJ_HIDDEN, 0, kChartTop, 0, kChartBase));
    rows.push_back(ScreenObject(static_cast<int16_t>(kFirstMarkLabel + k), OBJ_HIDDEN, 0, 216, 0, 0, 0,
                                k == 0 ? "N" : k == 1 ? "T1" : "T2"));
  }
  rows.push_back(verdict(711, 17, "Gemiddelde >= nominaal"));
  rows.push_back(verdict(712, 225, "Max. 2,5 pct onder T1"));
  rows.push_back(verdict(713, 433, "Geen onder T2"));
  rows.push_back(ScreenObject(kIncomplete, OBJ_LABEL, 17, 262, 600, 0, 0, ""));
  rows.push_back(ScreenObject(720, OBJ_LABEL, 17, 272, 0, 0, 0, "Weggegeven:"));
  rows.push_back(ScreenObject(kGiveAwayValue, OBJ_LABEL, 130, 272, 480, 0, 0, ""));
  rows.push_back(ScreenObject(722, OBJ_LABEL, 17, 298, 0, 0, 0, "Nominaal (g):"));
  rows.push_back(ScreenObject(kNominalField, OBJ_EDIT, 130, 291, 57, 20, 0, "").Format("#####").Check(
      ValidateNominal, 1, 65535));
  rows.push_back(ScreenObject(kNominalNote, OBJ_LABEL, 200, 298, 420, 0, 0, ""));
  rows.push_back(ScreenObject(730, OBJ_LABEL, 17, 318, 0, 0, 0, "Laatste runs (PgUp/PgDn)"));
  rows.push_back(ScreenObject(kRunsPage, OBJ_LABEL, 560, 318, 56, 0, 0, ""));
  for (int i = 0; i < kRunsPerPage; ++i) rows.push_back(run_line(i));
  // For a finger: the left half of the runs turns a page back, the right
  // half a page on, as PgUp and PgDn do.
  rows.push_back(ScreenObject(0, OBJ_TOUCH_AREA, 17, 318, 300, 72, KEY_PGUP));
  rows.push_back(ScreenObject(0, OBJ_TOUCH_AREA, 317, 318, 300, 72, KEY_PGDN));
  rows.push_back(ScreenObject(201, OBJ_BUTTON, 52, 396, 122, 24, KEY_F1, "F1 Help"));
  rows.push_back(ScreenObject(202, OBJ_BUTTON, 190, 396, 122, 24, KEY_F2, "F2 Ok"));
  rows.push_back(ScreenObject(203, OBJ_BUTTON, 328, 396, 122, 24, KEY_F3, "F3 Annuleren"));
  rows.push_back(ScreenObject(204, OBJ_BUTTON, 466, 396, 122, 24, KEY_F4, "F4 Toepassen"));
  return ScreenTable(rows);
}

// An object whose type changes is drawn again.
void SetType(ScreenTable& table, int16_t id, int16_t type) {
  ScreenObject& object = FindObject(table, id);
  if (object.type == type) return;
  object.type = type;
  object.redraw = 1;
}

// Green (a pressed button) when the check passes, red when it fails, plain
// when there is nothing to judge.
void ShowVerdict(ScreenTable& table, int16_t id, bool applicable, bool ok) {
  ScreenObject& object = FindObject(table, id);
  const int16_t type = applicable && !ok ? OBJ_BOX_RED : OBJ_BUTTON;
  const int16_t highlight = applicable && ok ? 2 : 0;
  if (object.type == type && object.highlight == highlight) return;
  object.type = type;
  object.highlight = highlight;
  object.redraw = 1;
}

void ShowFigures(ScreenTable& table, const record::RecordSnapshot& snapshot, const record::RunStatistics& both) {
  const char separator = DecimalSeparator();
  const bool prepackages = snapshot.run && !snapshot.run->accumulation;
  const record::RunStatistics* columns[] = {&snapshot.lanes[0], &snapshot.lanes[1], &both};
  for (int row = 0; row < kFigureRows; ++row)
    for (int column = 0; column < 3; ++column)
      SetObjectText(table, static_cast<int16_t>(kFirstValue + 3 * row + column),
                    FigureText(*columns[column], static_cast<FigureRow>(row), separator, prepackages));
  SetObjectText(table, kWithoutWeightWhy, both.WithoutWeight() > 0 ? NoteText(ProductionNote::WithoutWeightWhy) : "");
}

// Under the figures: when a nominal typed on the tab waits for the next run,
// that; else where the TNE of the run's nominal comes from, when it is not
// the directive's table.
std::string NominalNoteOf(const record::RecordSnapshot& snapshot) {
  if (!snapshot.run) return "";
  const record::RunRow& run = *snapshot.run;
  if (waiting_nominal.run_id == run.id && waiting_nominal.nominal_g != run.nominal_g)
    return SafeFormat(NoteText(ProductionNote::NominalFromNextRun), {std::to_string(waiting_nominal.nominal_g)},
                      BuiltInNote(ProductionNote::NominalFromNextRun));
  if (run.accumulation) return "";
  switch (record::TneRuleFor(run.nominal_g)) {
    case record::TneRule::OimlAbove10Kg:
      return NoteText(ProductionNote::OimlAbove10Kg);
    case record::TneRule::NinePercentBelow5G:
      return NoteText(ProductionNote::NinePercentBelow5G);
    case record::TneRule::Directive:
      break;
  }
  return "";
}

void ShowChart(ScreenTable& table, const record::RecordSnapshot& snapshot, const record::RunStatistics& both) {
  const bool marked = snapshot.run && !snapshot.run->accumulation && snapshot.run->nominal_g > 0;
  const int64_t nominal = marked ? snapshot.run->nominal_g : 0;
  const int64_t tne = marked ? record::TolerableNegativeErrorTenths(nominal) : 0;
  const ChartScale scale = ScaleFor(both.histogram, nominal, tne, kBars);
  const std::vector<int64_t> counts = ClassCounts(both.histogram, scale);
  const int64_t tallest = std::max<int64_t>(1, counts.empty() ? 1 : *std::max_element(counts.begin(), counts.end()));
  for (int i = 0; i < kBars; ++i) {
    ScreenObject& bar = table[static_cast<int16_t>(first_bar_index + i)];
    const int64_t count = i < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(i)] : 0;
    const auto height = static_cast<int16_t>(-(count * kChartHeight / tallest));
    if (bar.h == height) continue;
    // A bar that shrinks leaves its old top: the chart box is drawn again.
    if (height > bar.h) table[static_cast<int16_t>(first_bar_index - 1)].redraw = 1;
    bar.h = height;
    bar.redraw = 1;
  }
  const double weights[] = {static_cast<double>(nominal), (nominal * 10.0 - tne) / 10.0,
                            (nominal * 10.0 - 2.0 * tne) / 10.0};
  const double chart_width = kBarStep * kBars;
  for (int k = 0; k < 3; ++k) {
    const auto line_id = static_cast<int16_t>(kNominalMark + k);
    const auto label_id = static_cast<int16_t>(kFirstMarkLabel + k);
    SetType(table, line_id, marked ? OBJ_LINE : OBJ_HIDDEN);
    SetType(table, label_id, marked ? OBJ_LABEL_BLUE : OBJ_HIDDEN);
    if (!marked) continue;
    const auto x = static_cast<int16_t>(kChartLeft + ChartPosition(weights[k], scale) * chart_width);
    ScreenObject& line = FindObject(table, line_id);
    ScreenObject& label = FindObject(table, label_id);
    if (line.x != x) {
      line.x = x;
      line.w = x;
      label.x = static_cast<int16_t>(x - 4 * static_cast<int>(TextOf(label).size()));
      line.redraw = 1;
      label.redraw = 1;
      table[static_cast<int16_t>(first_bar_index - 1)].redraw = 1;
    }
  }
  // The marks stand over the bars: drawn after them whenever the chart is.
  if (table[static_cast<int16_t>(first_bar_index - 1)].redraw != 0) {
    for (int i = 0; i < kBars; ++i) table[static_cast<int16_t>(first_bar_index + i)].redraw = 1;
    for (int k = 0; k < 3; ++k) FindObject(table, static_cast<int16_t>(kNominalMark + k)).redraw = 1;
  }
}

void ShowRuns(ScreenTable& table, const std::vector<record::RunSummary>& runs, int page) {
  const int pages = std::max(1, static_cast<int>((runs.size() + kRunsPerPage - 1) / kRunsPerPage));
  page = std::clamp(page, 0, pages - 1);
  for (int i = 0; i < kRunsPerPage; ++i) {
    const std::size_t index = static_cast<std::size_t>(page * kRunsPerPage + i);
    SetObjectText(table, static_cast<int16_t>(kFirstRunLine + i),
                  index < runs.size() ? RunLine(runs[index], DecimalSeparator()) : "");
  }
  SetObjectText(table, kRunsPage, fmt::format("{}/{}", page + 1, pages));
}

std::string CaptionOf(const record::RecordSnapshot& snapshot) {
  if (!snapshot.run) return snapshot.database_ok ? "" : no_record_text;
  const record::RunRow& run = *snapshot.run;
  // The record keeps names in UTF-8; the screen's font is code page 437.
  const std::string program =
      (run.program >= 0 ? fmt::format("{:02}", run.program + 1) : "--") + " " + platform::CodePage437FromUtf8(run.name);
  const std::string tne =
      run.accumulation ? "-" : TenthsText(record::TolerableNegativeErrorTenths(run.nominal_g), DecimalSeparator());
  return SafeFormat(caption_format, {program, std::to_string(run.nominal_g), tne}, kBuiltInCaption);
}

std::string GiveAwayOf(const record::RunStatistics& both) {
  const std::string percent = TenthsText(std::llround(both.GiveAwayPercent() * 10.0), DecimalSeparator());
  const auto per_hour = GiveAwayPerHourG(both);
  return SafeFormat(give_away_format,
                    {fmt::format("{}", both.excess_g), percent, per_hour ? fmt::format("{:.0f}", *per_hour) : std::string("-")},
                    kBuiltInGiveAway);
}

int RunsPages(const record::RecordSnapshot& snapshot) {
  return std::max(1, static_cast<int>((snapshot.recent_runs.size() + kRunsPerPage - 1) / kRunsPerPage));
}

record::RecordSnapshot TakeSnapshot() {
  if (snapshot_source == nullptr) return {};
  return snapshot_source();
}

// The nominal quantity field against the record: the text it was last given
// and the record's nominal it was given from. The field follows the record
// (another run, a nominal set elsewhere) until the operator types over it.
struct ShownNominal {
  std::string text;
  std::string held;
};

// What the field showed on this visit.
ShownNominal shown_nominal;

// A nominal quantity typed into the field is one of 1 to 65535 g; the text
// the record gave passes as it stands (without a run there is none), as
// nothing is set from it.
int16_t ValidateNominal(int16_t index) {
  const ScreenTable* table = CurrentTable();
  if (table != nullptr && index >= 0 && index < table->size() && TextOf((*table)[index]) == shown_nominal.text)
    return 1;
  return ValidateIntRange(index);
}

std::string HeldNominalText(const record::RecordSnapshot& snapshot) {
  return snapshot.run ? std::to_string(snapshot.run->nominal_g) : "";
}

std::string_view NominalFieldText(ScreenTable& table) { return TextOf(FindObject(table, kNominalField)); }

ShownNominal ShowHeldNominal(ScreenTable& table, const record::RecordSnapshot& snapshot) {
  const std::string held = HeldNominalText(snapshot);
  SetObjectText(table, kNominalField, held);
  return {held, held};
}

void FollowTheRecord(ScreenTable& table, const record::RecordSnapshot& snapshot, ShownNominal& shown,
                     EditState& edit) {
  const std::string held = HeldNominalText(snapshot);
  if (held == shown.held) return;
  if (NominalFieldText(table) == shown.text) {
    SetObjectText(table, kNominalField, held);
    shown.text = held;
    edit.cursor = 0;
  }
  shown.held = held;
}

// The nominal quantity typed since the tab opened or it was last applied.
bool nominal_edited = false;

// The nominal quantity typed into the field for the running program, told to
// the record as a machine event.
void ApplyNominal(ScreenTable& table, const record::RecordSnapshot& snapshot) {
  int32_t nominal = 0;
  if (!snapshot.run || snapshot.run->program < 0) return;
  if (GetObjectLong(table, kNominalField, nominal) != 1 || nominal < 1 || nominal > 65535) return;
  if (nominal == snapshot.run->nominal_g) {
    waiting_nominal = WaitingNominal{};
    return;
  }
  if (!users::Permitted(users::Action::Nominal)) return;
  // A run that has weighed a pack keeps its nominal; the new one holds from
  // the program's next run.
  const bool weighed = snapshot.lanes[0].weighed > 0 || snapshot.lanes[1].weighed > 0;
  waiting_nominal = weighed ? WaitingNominal{snapshot.run->id, nominal} : WaitingNominal{};
  machine_events::Announce(machine_events::NominalSet{platform::CalendarMs(),
                                                      static_cast<int16_t>(snapshot.run->program),
                                                      snapshot.run->nominal_g, nominal,
                                                      machine_events::AccessLevel::Operator});
}

}  // namespace

void SetProductionSnapshotSource(ProductionSnapshotSource source) { snapshot_source = source; }

bool ProductionHoldsUnsavedEdits() { return nominal_edited; }

void SetProductionCaptionFormat(std::string_view text) { caption_format = std::string(text); }
void SetGiveAwayFormat(std::string_view text) { give_away_format = std::string(text); }
void SetNoRecordText(std::string_view text) { no_record_text = std::string(text); }
void SetProductionNote(ProductionNote note, std::string_view text) {
  note_texts[static_cast<std::size_t>(note)] = std::string(text);
}

ScreenTable& ProductionTable() {
  static ScreenTable table = BuildProductionTable();
  return table;
}

namespace {

void SetNoRecordOfLanguage(uint16_t, std::string_view text) { SetNoRecordText(text); }
void SetCaptionOfLanguage(uint16_t, std::string_view text) { SetProductionCaptionFormat(text); }
void SetGiveAwayOfLanguage(uint16_t, std::string_view text) { SetGiveAwayFormat(text); }
// Messages 351 to 355: the notes in ProductionNote's order.
void SetNoteOfLanguage(uint16_t number, std::string_view text) {
  SetProductionNote(static_cast<ProductionNote>(number - 351), text);
}

}  // namespace

namespace {

// F1: what the screen is for and what its keys do (messages 660-663).
const ui::HelpTopic& ProductionHelp() {
  static const ui::HelpTopic topic{
      660,
      {
          "Help: productie",
          "De run van het lopende programma: aantallen, gemiddelde, spreiding, histogram met nominaal, T1 en T2, oordelen en weggegeven gewicht.",
          "Nominaal (g): de nominale hoeveelheid van het lopende programma. F4 Toepassen: vastleggen. F2 Ok: vastleggen en menu verlaten.",
          "PgUp / PgDown: de laatste runs. F3 Annuleren of Esc: menu verlaten. Tab / Shift+Tab: volgend / vorig tabblad.",
      }};
  return topic;
}

}  // namespace

service::ScreenLanguage ProductionLanguage() {
  return {"Productie tab",
          ProductionTable,
          {
              {321, 330, {611, 612, 613, 614, 615, 616, 617, 618, 619, 622}},
              {350, 350, {623}},
              {331, 333, {711, 712, 713}},
              {337, 337, {720}},
              {334, 335, {722, 730}},
              {6, 6, {201}},
              {8, 8, {202}},
              {25, 25, {203}},
              {26, 26, {204}},
          },
          {
              {336, 336, SetNoRecordOfLanguage, kMaxText},
              {338, 338, SetCaptionOfLanguage, kMaxText},
              {339, 339, SetGiveAwayOfLanguage, kMaxText},
              {351, 355, SetNoteOfLanguage, kMaxText},
              service::HelpPlace(ProductionHelp()),
          }};
}

void ShowProductionSnapshot(const record::RecordSnapshot& snapshot, int runs_page) {
  ScreenTable& table = ProductionTable();
  record::RunStatistics both = snapshot.lanes[0];
  both.Merge(snapshot.lanes[1]);
  SetObjectText(table, kCaption, CaptionOf(snapshot));
  ShowFigures(table, snapshot, both);
  ShowChart(table, snapshot, both);
  const record::Verdicts verdicts = record::Judge(both, !snapshot.run || snapshot.run->accumulation);
  ShowVerdict(table, kFirstVerdict, verdicts.applicable, verdicts.mean_ok);
  ShowVerdict(table, static_cast<int16_t>(kFirstVerdict + 1), verdicts.applicable, verdicts.t1_ok);
  ShowVerdict(table, static_cast<int16_t>(kFirstVerdict + 2), verdicts.applicable, verdicts.t2_ok);
  SetObjectText(table, kIncomplete,
                verdicts.incomplete ? SafeFormat(NoteText(ProductionNote::Incomplete),
                                                 {std::to_string(verdicts.weighed), std::to_string(verdicts.packs)},
                                                 BuiltInNote(ProductionNote::Incomplete))
                                    : "");
  SetObjectText(table, kNominalNote, NominalNoteOf(snapshot));
  SetObjectText(table, kGiveAwayValue, snapshot.run ? GiveAwayOf(both) : "");
  ShowRuns(table, snapshot.recent_runs, runs_page);
}

int16_t ProductionScreen(int16_t /*entry_index*/) {
  const ui::HelpScope help(&ProductionHelp());
  ScreenTable& table = ProductionTable();
  record::RecordSnapshot snapshot = TakeSnapshot();
  int page = 0;
  shown_nominal = ShowHeldNominal(table, snapshot);
  ShownNominal& shown = shown_nominal;
  ShowProductionSnapshot(snapshot, page);
  for (ScreenObject& object : table) object.redraw = 1;
  EditState edit;
  const EditsOfVisit visit(nominal_edited);
  FocusFirstField(table, edit);
  DrawTable(table);
  auto leave_menu = [] {
    DrawTabBar(OptionsMenu());
    return FormStep::Leave;
  };
  // A field left as it was shown has nothing to set.
  auto apply = [&] {
    if (NominalFieldText(table) != shown.text) {
      ApplyNominal(table, snapshot);
      shown.text = std::string(NominalFieldText(table));
    }
    nominal_edited = false;
  };
  // Esc and the tab keys leave a nominal typed and not applied: asked first.
  auto leave_asking = [&table](auto then) {
    return [&table, then] {
      if (nominal_edited && !LeaveDroppingEdits(table)) return FormStep::Stay;
      return then();
    };
  };
  Form form(table, edit);
  form.keys = {
      {KEY_TAB, FieldFirst::AsItStands, leave_asking([] { return FormStep::Leave; })},
      {KEY_SHIFT_TAB, FieldFirst::AsItStands, leave_asking([] { return FormStep::Leave; })},
      {KEY_ESC, FieldFirst::AsItStands, leave_asking(leave_menu)},
      {KEY_F3, FieldFirst::AsItStands, leave_menu},
      {KEY_PGUP, FieldFirst::AsItStands,
       [&] {
         page = std::max(0, page - 1);
         return FormStep::Stay;
       }},
      {KEY_PGDN, FieldFirst::AsItStands,
       [&] {
         page = std::min(RunsPages(snapshot) - 1, page + 1);
         return FormStep::Stay;
       }},
      {KEY_F4, FieldFirst::Checked,
       [&] {
         apply();
         return FormStep::Stay;
       }},
      {KEY_F2, FieldFirst::Checked,
       [&] {
         apply();
         return leave_menu();
       }},
  };
  // A second at most between looks at the record: it commits once a second.
  form.wait_hundredths = [] { return int16_t{100}; };
  form.field_changed = [](int16_t) { nominal_edited = true; };
  form.after_key = [&] {
    snapshot = TakeSnapshot();
    FollowTheRecord(table, snapshot, shown, edit);
    ShowProductionSnapshot(snapshot, page);
    DrawTable(table);
  };
  const int16_t key = RunForm(form);
  return key == KEY_TAB || key == KEY_SHIFT_TAB ? key : KEY_ESC;
}

}  // namespace screens
