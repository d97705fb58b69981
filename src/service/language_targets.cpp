/*
 * Routes each numbered message of a language file to every place that shows it. Screens() is a
 * registry built on first use: service's own screens come first, then those added through
 * AddScreenLanguage. A number is written, in turn, into the table objects its rows name, the
 * screens' own places, the fixed places in kOwnPlaces, the text tables in kTables, and the notice
 * range. LanguageTargetNumbers, LanguageTextLimit and ObjectPlacesOf walk the same registry to
 * list the numbers, give the tightest limit and report the objects for the tests. The registry and
 * the USB entry text are the state these functions share.
 */
#include "service/language_targets.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "formats/switches.h"
#include "link/unit_texts.h"
#include "service/backup_tab.h"
#include "service/config_pages.h"
#include "service/info_window.h"
#include "service/language_tab.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/screen_object.h"

namespace service {
namespace {

// The key prompt pop-up is ui's; its text takes message 166.
ScreenLanguage KeyPromptLanguage() {
  // The help window's screen has no table and no rows, only an own place, so it is never passed to
  // ForEachObjectTarget's visitor.
  return {"key prompt pop-up", ui::KeyPopupTable, {{166, 166, {ui::kKeyPromptText}}}, {}};
}

// The help window is ui's; its closing line takes message 520.
ScreenLanguage HelpWindowLanguage() {
  return {"help window", nullptr, {}, {{ui::kHelpClosingLine, ui::kHelpClosingLine, ui::SetHelpText, ui::kMaxHelpText}}};
}

// Every screen with places, service's own first, then those the screens add
// at start-up.
std::vector<ScreenLanguage>& Screens() {
  // The lambda runs once, on the first call. Later AddScreenLanguage calls push onto this same
  // vector, and the configuration pages' entries are moved in.
  static std::vector<ScreenLanguage> screens = [] {
    std::vector<ScreenLanguage> own = {LanguageTabLanguage(), KeyPromptLanguage(), HelpWindowLanguage(), InfoWindowLanguage()};
    for (ScreenLanguage& page : ConfigPagesLanguage()) own.push_back(std::move(page));
    own.push_back(BackupTabLanguage());
    return own;
  }();
  return screens;
}

// In a single-number row, every id is visited. In a range row, only the id at offset number minus
// first is visited; for example, 133 in the 131..138 row visits ids[2]. This needs a range row to
// hold at least last minus first plus one ids.
template <typename Visit>
void ForEachObjectTarget(uint16_t number, Visit visit) {
  for (const ScreenLanguage& screen : Screens()) {
    for (const ObjectRow& row : screen.rows) {
      if (number < row.first || number > row.last) continue;
      if (row.first == row.last) {
        for (int16_t id : row.ids) visit(screen, id);
      } else {
        visit(screen, row.ids[static_cast<std::size_t>(number - row.first)]);
      }
    }
  }
}

template <typename Visit>
void ForEachScreenPlace(Visit visit) {
  for (const ScreenLanguage& screen : Screens())
    for (const OwnPlace& place : screen.places) visit(place);
}

// ------------------------------------------------- places of service's own

constexpr std::size_t kSeparatorMax = 1;

// The entry is empty until ResetUsbStickEntryText or message 254 or 255 sets it.
std::string& UsbEntry() {
  static std::string text;
  return text;
}

// Messages 128..130 become fault texts 0..2.
void SetFault(uint16_t number, std::string_view text) { unit_link::SetFaultText(number - 128, text); }

// The first character is the separator. Characters that mean something else
// in a number or an edit mask cannot be one.
void SetSeparator(uint16_t, std::string_view text) {
  if (text.empty()) return;
  const char c = text[0];
  // Spaces, control characters and bytes of 127 or above are rejected. A comma is taken as the
  // separator, while '5' or '-' leaves the previous one in place.
  const bool printable = static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 127;
  const bool number_like = (c >= '0' && c <= '9') || std::string_view("+-#*%").find(c) != std::string_view::npos;
  if (printable && !number_like) ui::SetDecimalSeparator(c);
}

// 254 while the USB stick is not active, 255 while it is.
void SetUsbEntry(uint16_t number, std::string_view text) {
  // Only the message that matches the stick's state is applied: with UsbOn at 0, 254 is taken and
  // 255 is skipped. The text is cut to kMaxText characters.
  if ((number == 255) != (formats::switches.UsbOn != 0)) return;
  UsbEntry() = std::string(text.substr(0, ui::kMaxText));
  ShowUsbStickEntry(UsbEntry());
}

// The separator's limit is 1 because SetSeparator uses only the first character.
const OwnPlace kOwnPlaces[] = {
    {128, 130, SetFault, unit_link::kUnitTextMax},
    {184, 184, SetSeparator, kSeparatorMax},
    {254, 255, SetUsbEntry, ui::kMaxText},
};

// ------------------------------------------------------------ text tables

void SetBucketState(uint16_t number, std::string_view text) { unit_link::SetBucketStateText(number - 48, text); }
// Bucket states take 48..97 as indexes 0..49, and unit errors take 98..127 as indexes 0..29.
void SetUnitError(uint16_t number, std::string_view text) { unit_link::SetUnitErrorText(number - 98, text); }
void SetMessage(uint16_t number, std::string_view text) { ui::SetMessageText(number, text); }

// After the number's own places, in this order.
const OwnPlace kTables[] = {
    {48, 97, SetBucketState, unit_link::kUnitTextMax},
    {98, 127, SetUnitError, unit_link::kUnitTextMax},
    {ui::kFirstMessage, ui::kLastMessage, SetMessage, ui::kMaxText},
};

// The screens' places run first, then service's own places, then the tables, so every write
// follows this order.
template <typename Visit>
void ForEachPlace(Visit visit) {
  ForEachScreenPlace(visit);
  for (const OwnPlace& place : kOwnPlaces) visit(place);
  for (const OwnPlace& table : kTables) visit(table);
}

}  // namespace

// Names decide what counts as a duplicate. Adding "Info" again does nothing, because the registry
// already holds it from its first build.
void AddScreenLanguage(ScreenLanguage screen) {
  std::vector<ScreenLanguage>& screens = Screens();
  const auto same_name = [&screen](const ScreenLanguage& known) { return known.name == screen.name; };
  if (std::ranges::none_of(screens, same_name)) screens.push_back(std::move(screen));
}

void ApplyLanguageMessage(uint16_t number, std::string_view text) {
  ForEachObjectTarget(number, [text](const ScreenLanguage& screen, int16_t id) {
    ui::SetObjectText(screen.table(), id, text);
  });
  ForEachPlace([number, text](const OwnPlace& place) {
    if (number >= place.first && number <= place.last) place.apply(number, text);
  });
  if (number >= ui::kFirstNotice && number <= ui::kLastNotice) ui::SetMessageText(number, text);
}

// The set sorts the numbers and removes duplicates. The loops count in uint32_t so that a last of
// 65535 still ends the loop instead of wrapping around.
std::vector<uint16_t> LanguageTargetNumbers() {
  std::set<uint16_t> numbers;
  for (const ScreenLanguage& screen : Screens())
    for (const ObjectRow& row : screen.rows)
      for (uint32_t n = row.first; n <= row.last; ++n) numbers.insert(static_cast<uint16_t>(n));
  ForEachPlace([&numbers](const OwnPlace& place) {
    for (uint32_t n = place.first; n <= place.last; ++n) numbers.insert(static_cast<uint16_t>(n));
  });
  for (const int n : ui::NoticeNumbers()) numbers.insert(static_cast<uint16_t>(n));
  return {numbers.begin(), numbers.end()};
}

std::size_t LanguageTextLimit(uint16_t number) {
  std::size_t limit = 0;
  // The first place sets the limit, and each later one can only lower it. For example, 184 gets 1
  // from the separator, even if an object also took it with kMaxText.
  auto take = [&limit](std::size_t place_limit) { limit = limit == 0 ? place_limit : std::min(limit, place_limit); };
  ForEachObjectTarget(number, [&take](const ScreenLanguage&, int16_t) { take(ui::kMaxText); });
  ForEachPlace([number, &take](const OwnPlace& place) {
    if (number >= place.first && number <= place.last) take(place.limit);
  });
  if (const std::vector<int> notices = ui::NoticeNumbers(); std::ranges::count(notices, number) != 0) take(ui::kMaxText);
  return limit;
}

const std::string& UsbStickEntryText() { return UsbEntry(); }

void ResetUsbStickEntryText() {
  UsbEntry() = formats::switches.UsbOn != 0 ? "USB stick uitzetten" : "USB stick aanzetten";
  ShowUsbStickEntry(UsbEntry());
}

// screen_built is always true here, since only screens with rows reach the visitor. When FindIndex
// misses the id, type and width stay 0.
std::vector<ObjectPlace> ObjectPlacesOf(uint16_t number) {
  std::vector<ObjectPlace> places;
  ForEachObjectTarget(number, [&places](const ScreenLanguage& screen, int16_t id) {
    ObjectPlace place;
    place.screen = screen.name;
    place.id = id;
    place.screen_built = true;
    ui::ScreenTable& table = screen.table();
    const int16_t index = ui::FindIndex(table, id);
    place.object_found = index >= 0;
    if (place.object_found) {
      place.type = table[index].type;
      place.width = table[index].w;
    }
    places.push_back(place);
  });
  return places;
}

}  // namespace service
