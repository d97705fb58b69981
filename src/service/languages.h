// The console's languages: six message files that replace the built-in Dutch
// texts by number, the one chosen at start-up, and loading one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace service {

struct Language {
  const char* name;  // code page 437, as the "Taal" tab shows it
  const char* file;
  const char* code;  // as the browser view and the plant's state name it
};

// The first is the console's own language, the one its built-in texts are in.
constexpr std::array<Language, 6> kLanguages = {{
    {"Nederlands", "ZELO_NL.MSG", "nl"},
    {"English", "ZELO_GB.MSG", "gb"},
    {"Deutsch", "ZELO_D.MSG", "d"},
    {"Fran\x87" "ais", "ZELO_F.MSG", "f"},
    {"Espa\xA4ol", "ZELO_E.MSG", "e"},
    {"Polski", "ZELO_PL.MSG", "pl"},
}};

// The message files in the working directory, as DOS lists *.MSG: any
// letter case of the extension, sorted by name (byte order).
std::vector<std::string> MessageFilesPresent();
// The name under which a message file is in the working directory, its name
// compared without regard to letter case as DOS compares names
// ("zelo_gb.msg" for ZELO_GB.MSG; the name as given when that file is
// there). Empty when there is none. Start-up, the "Taal" tab and every load
// look files up through it.
std::string MessageFileOnDisk(std::string_view name);

// Loads a message file from the working directory (found by
// MessageFileOnDisk): sets the backup menu's
// USB stick entry, opens the file (it stays open) and writes every message
// it holds into its places, then the steps the screens registered and the
// weight format.
// A file that cannot be opened or read is reported ("%s not found": in a
// message box once the display runs, before that on the text output) and
// changes nothing but the USB stick entry. True when loaded.
bool LoadLanguage(const std::string& file_name);

// The code of the language the screens show: "nl" before any file is loaded
// (the built-in texts are Dutch), else the code of the file loaded last
// ("gb" for ZELO_GB.MSG, its name compared without regard to case); empty
// for a message file that is none of the six.
std::string LanguageInUse();

// At start-up, after the message table is prepared: the language the save
// record names, or else the first message file in the directory listing,
// which the save record then keeps. Without either the Dutch texts stay.
void ChooseStartupLanguage();

// What a language load sets on a screen once the messages are in: weights
// in pounds, the new decimal separator (the one before the load is given).
// A step runs before or after ui's weight format is built again, in the
// order the steps were added.
enum class LanguageStage : uint8_t { BeforeWeightFormat, AfterWeightFormat };
using LanguageHook = void (*)(char old_separator);
void AddLanguageHook(LanguageStage stage, LanguageHook hook);

}  // namespace service
