// Copying the basic settings into the program files, so that every program
// sent to the unit carries them. The copy touches up to 91 files; a console
// killed half-way must not leave some programs with the new values and
// others with the old without anyone knowing. So a journal file in the
// working directory says what is being written before the first file is
// touched, and goes away after the last; a journal found at start-up is an
// apply that did not finish, and it is finished then.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace screens {

// The six settings in the order the unit is written (bucket close time,
// product weight, product fill time, time-weight, auto-tare interval, buffer
// close time), in the unit's own units.
using BasicSettingValues = std::array<uint16_t, 6>;
// Which of them a copy writes (a value the console could not confirm with
// the unit stays as each file has it).
using BasicSettingMask = std::array<bool, 6>;

// Where each setting lies in a program record, in the order above.
inline constexpr std::array<std::size_t, 6> kBasicSettingRecordOffsets = {59, 61, 63, 65, 67, 69};

// The settings are copied into the program files 0 to 90: one more than the
// 90 programs, as the console has always done.
inline constexpr int kLastProgramFileWithSettings = 90;

inline constexpr const char* kBasicSettingsJournal = "BASIS.JNL";

struct BasicSettingsCopy {
  BasicSettingValues values{};
  BasicSettingMask written{};
};

// The journal's text and its reading back (nothing for a text that is no
// journal of this console's).
std::string BasicSettingsJournalText(const BasicSettingsCopy& copy);
std::optional<BasicSettingsCopy> ParseBasicSettingsJournal(const std::string& text);

// Stores the values the mask names in every program file that exists, each
// file replaced whole; files that are missing, short or cannot be replaced
// are left as they are. The journal is written first and removed last, and
// the audit trail hears what is written where before the first file.
void ApplyBasicSettingsToPrograms(const BasicSettingsCopy& copy);

// At start-up: finishes a copy that a console ended half-way through. True
// when there was one (the caller tells the operator).
bool FinishUnfinishedBasicSettingsCopy();

}  // namespace screens
