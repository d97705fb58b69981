#include "service/languages.h"

#include <cstdio>

#include "formats/console_files.h"
#include "formats/switches.h"
#include "platform/files.h"
#include "screens/main_screen.h"
#include "screens/program_edit_screen.h"
#include "screens/test_screen.h"
#include "service/language_targets.h"
#include "formats/machine_config.h"
#include "service/message_file.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"
#include "ui/screen_object.h"

namespace service {
namespace {

// A name the save record holds: at most 12 characters (a DOS 8.3 name) and
// its terminator.
constexpr std::size_t kLanguageNameMax = 12;

void ReportNotFound(const std::string& file_name) {
  const std::string text = file_name + " not found";
  if (formats::switches.DisplayReady == 0) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    return;
  }
  ui::ScreenTable* under = ui::CurrentTable();
  ui::ShowMessageBox(under != nullptr ? *under : screens::MainScreenTable(), ui::MessageText(ui::MSG_ERROR_TITLE),
                     text, ui::BOX_OK);
}

// In pounds the test screen's unit labels and the main screen's weights
// start as pounds.
void ShowPounds() {
  if (formats::machine_config.Lbs == 0) return;
  screens::SetTestWeightUnit("lb");
  ui::SetObjectText(screens::MainScreenTable(), 125, "0.000 lb ");
  ui::SetObjectText(screens::MainScreenTable(), 126, "0.000 lb ");
}

// The main screen's two weight displays follow a new separator at once:
// the set weight would at the next poll, the last pack's weight only at the
// next pack.
void ShowWeightsWithSeparator(char old_separator) {
  const char separator = ui::DecimalSeparator();
  if (separator == old_separator) return;
  for (int16_t id : {125, 126}) {
    std::string text(ui::TextOf(ui::FindObject(screens::MainScreenTable(), id)));
    for (char& c : text)
      if (c == old_separator) c = separator;
    ui::SetObjectText(screens::MainScreenTable(), id, text);
  }
}

}  // namespace

bool LoadLanguage(const std::string& file_name) {
  ResetUsbStickEntryText();
  // Message files are looked up in the working directory: no prefix.
  if (OpenMessageFile(file_name) != 0) {
    ReportNotFound(file_name);
    return false;
  }
  const char old_separator = ui::DecimalSeparator();
  // The index is sorted, so walking it visits the numbers in ascending order
  // as asking for each of 1 to 65534 would, without the 65534 look-ups.
  for (uint16_t number : HeldMessageNumbers())
    if (const auto text = ReadMessage(number)) ApplyLanguageMessage(number, *text);
  ShowPounds();
  ShowWeightsWithSeparator(old_separator);
  // The weight format carries the separator; so do the edit screen's weight
  // field and its range labels.
  ui::BuildWeightFormat(formats::machine_config.Lbs != 0);
  screens::ApplyProgramEditUnits();
  return true;
}

void ChooseStartupLanguage() {
  const std::string stored = formats::save_record.LanguageFileName();
  if (!stored.empty()) {
    LoadLanguage(stored);
    return;
  }
  for (const std::string& name : platform::ListFilesWithExtension(".", ".MSG")) {
    // A longer name would not come back from the save record whole.
    if (name.size() > kLanguageNameMax) continue;
    LoadLanguage(name);
    formats::save_record.SetLanguageFileName(name);
    formats::save_changed = 1;
    return;
  }
}

}  // namespace service
