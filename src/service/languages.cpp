#include "service/languages.h"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "formats/console_files.h"
#include "formats/switches.h"
#include "platform/files.h"
#include "service/language_targets.h"
#include "formats/machine_config.h"
#include "service/message_file.h"
#include "service/screen_hooks.h"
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
  ui::ShowMessageBox(under != nullptr ? *under : MainScreen(), ui::MessageText(ui::MSG_ERROR_TITLE),
                     text, ui::BOX_OK);
}

std::vector<std::pair<LanguageStage, LanguageHook>>& LanguageHooks() {
  static std::vector<std::pair<LanguageStage, LanguageHook>> hooks;
  return hooks;
}

void RunLanguageHooks(LanguageStage stage, char old_separator) {
  for (const auto& [at, hook] : LanguageHooks())
    if (at == stage) hook(old_separator);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::vector<std::string> MessageFilesPresent() { return platform::ListFilesWithExtension(".", ".MSG"); }

std::string MessageFileOnDisk(std::string_view name) {
  std::string found;
  for (const std::string& present : MessageFilesPresent()) {
    if (present == name) return present;
    if (found.empty() && SameNameIgnoringCase(present, name)) found = present;
  }
  return found;
}

namespace {

// The name of the message file loaded last; empty for the built-in texts.
std::string& LoadedFile() {
  static std::string loaded;
  return loaded;
}

}  // namespace

std::string LanguageInUse() {
  if (LoadedFile().empty()) return kLanguages[0].code;
  for (const Language& language : kLanguages)
    if (SameNameIgnoringCase(LoadedFile(), language.file)) return language.code;
  return {};
}

bool LoadLanguage(const std::string& file_name) {
  ResetUsbStickEntryText();
  // Message files are looked up in the working directory: no prefix.
  const std::string on_disk = MessageFileOnDisk(file_name);
  if (OpenMessageFile(on_disk.empty() ? file_name : on_disk) != 0) {
    ReportNotFound(file_name);
    return false;
  }
  const char old_separator = ui::DecimalSeparator();
  // The index is sorted, so walking it visits the numbers in ascending order
  // as asking for each of 1 to 65534 would, without the 65534 look-ups.
  for (uint16_t number : HeldMessageNumbers())
    if (const auto text = ReadMessage(number)) ApplyLanguageMessage(number, *text);
  RunLanguageHooks(LanguageStage::BeforeWeightFormat, old_separator);
  // The weight format carries the separator; so do the screens' weight
  // fields that follow it.
  ui::BuildWeightFormat(formats::machine_config.Lbs != 0);
  RunLanguageHooks(LanguageStage::AfterWeightFormat, old_separator);
  LoadedFile() = file_name;
  return true;
}

void AddLanguageHook(LanguageStage stage, LanguageHook hook) {
  for (const auto& [at, added] : LanguageHooks())
    if (at == stage && added == hook) return;
  LanguageHooks().emplace_back(stage, hook);
}

void ChooseStartupLanguage() {
  const std::string stored = formats::save_record.LanguageFileName();
  if (!stored.empty()) {
    LoadLanguage(stored);
    return;
  }
  // The console's own language first, so that a fresh installation with all
  // the message files starts in Dutch; else the first file by name.
  std::vector<std::string> candidates = MessageFilesPresent();
  if (std::string dutch = MessageFileOnDisk(kLanguages[0].file); !dutch.empty())
    candidates.insert(candidates.begin(), dutch);
  for (const std::string& name : candidates) {
    // A longer name would not come back from the save record whole.
    if (name.size() > kLanguageNameMax) continue;
    LoadLanguage(name);
    formats::save_record.SetLanguageFileName(name);
    formats::save_changed = 1;
    return;
  }
}

}  // namespace service
