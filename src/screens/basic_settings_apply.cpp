/*
 * Copies the basic settings into the program files in three steps: a journal naming the values is
 * written, the audit trail is told, then each program file gets the values. The journal text is
 * the shared state between a normal apply and a start-up recovery; its removal marks the copy as
 * done. A journal left behind is read back at start-up and the same copy is repeated.
 */
#include "screens/basic_settings_apply.h"

#include <sstream>
#include <vector>

#include "formats/byte_order.h"
#include "formats/weighing_program.h"
#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace screens {
namespace {

// First line of every journal; a text starting otherwise is not read as one.
constexpr const char* kJournalHeader = "zelo basis 1";
// How long the copy waits for the audit trail to hold its entry.
constexpr int64_t kAuditWaitMs = 2000;

// The names the audit trail gives the values, in the order of the values.
constexpr std::array<const char*, 6> kAuditNames = {"bucketCloseTime", "productWeight", "productFillTime",
                                                    "timeWeight",      "autoTareInterval", "bufferCloseTime"};

// Files shorter than a record, or unreadable, are skipped untouched; only masked values are
// written, two bytes little-endian at their offsets.
void CopyIntoProgramFile(int file_number, const BasicSettingsCopy& copy) {
  const std::string name = formats::ProgramFileName(file_number);
  // Only programs that are there: a missing number stays an empty slot.
  if (!platform::FileExists(name)) return;
  auto record = platform::ReadFileBytes(name, formats::kProgramRecordSize);
  if (!record || record->size() < formats::kProgramRecordSize) return;
  const std::vector<uint8_t> before = *record;
  for (std::size_t i = 0; i < copy.values.size(); ++i)
    if (copy.written[i]) bytes::write_u16_le(record->data() + kBasicSettingRecordOffsets[i], copy.values[i]);
  // A file that holds the values already is left alone; one that cannot be
  // replaced keeps its old bytes whole.
  if (*record != before) platform::WriteFileAtomically(name, *record);
}

void CopyIntoEveryProgram(const BasicSettingsCopy& copy) {
  for (int file_number = 0; file_number <= kLastProgramFileWithSettings; ++file_number)
    CopyIntoProgramFile(file_number, copy);
}

// The audit entry has no old value, since the files may each hold a different one.
void AnnounceCopy(const BasicSettingsCopy& copy, const std::string& subject) {
  std::vector<machine_events::FieldChange> changes;
  for (std::size_t i = 0; i < copy.values.size(); ++i)
    if (copy.written[i]) changes.push_back({kAuditNames[i], "", std::to_string(copy.values[i])});
  machine_events::Announce(machine_events::ServiceAction{platform::CalendarMs(),
                                                         machine_events::ServiceKind::BasicSettingsStored,
                                                         machine_events::AccessLevel::Operator, subject,
                                                         std::move(changes)});
}

std::string ProgramsSubject() {
  return formats::ProgramFileName(0) + " .. " + formats::ProgramFileName(kLastProgramFileWithSettings);
}

}  // namespace

// A header line then one line per setting, the value or "-" when unmasked: only the first written
// as 500 gives "zelo basis 1", "500", then five "-" lines.
std::string BasicSettingsJournalText(const BasicSettingsCopy& copy) {
  std::string text = std::string(kJournalHeader) + "\n";
  for (std::size_t i = 0; i < copy.values.size(); ++i)
    text += copy.written[i] ? std::to_string(copy.values[i]) + "\n" : std::string("-\n");
  return text;
}

// Lines after the sixth are ignored; a missing or empty line rejects the whole journal.
std::optional<BasicSettingsCopy> ParseBasicSettingsJournal(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kJournalHeader) return std::nullopt;
  BasicSettingsCopy copy;
  for (std::size_t i = 0; i < copy.values.size(); ++i) {
    if (!std::getline(lines, line) || line.empty()) return std::nullopt;
    if (line == "-") continue;
    // Digits only and at most five, so stoul cannot throw; "70000" passes here but fails the
    // 0xFFFF check below.
    if (line.find_first_not_of("0123456789") != std::string::npos || line.size() > 5) return std::nullopt;
    const unsigned long value = std::stoul(line);
    if (value > 0xFFFF) return std::nullopt;
    copy.values[i] = static_cast<uint16_t>(value);
    copy.written[i] = true;
  }
  return copy;
}

// The order matters: journal, audit entry, files, then journal removal, so that any stop before
// the removal leaves the copy to be redone.
void ApplyBasicSettingsToPrograms(const BasicSettingsCopy& copy) {
  const std::string journal = BasicSettingsJournalText(copy);
  // Without its journal the copy would not be recoverable: it is not begun.
  if (!platform::WriteFileAtomically(kBasicSettingsJournal, std::vector<uint8_t>(journal.begin(), journal.end())).empty())
    return;
  AnnounceCopy(copy, ProgramsSubject());
  // Gives the audit trail up to two seconds to keep the entry before any file changes.
  machine_events::WaitUntilKept(kAuditWaitMs);
  CopyIntoEveryProgram(copy);
  platform::RemoveFile(kBasicSettingsJournal);
}

// Reads at most 4096 bytes of the journal.
bool FinishUnfinishedBasicSettingsCopy() {
  if (!platform::FileExists(kBasicSettingsJournal)) return false;
  const auto contents = platform::ReadFileBytes(kBasicSettingsJournal, 4096);
  const auto copy = contents ? ParseBasicSettingsJournal(std::string(contents->begin(), contents->end())) : std::nullopt;
  if (copy) {
    CopyIntoEveryProgram(*copy);
    AnnounceCopy(*copy, ProgramsSubject() + " (afgemaakt bij het opstarten)");
  }
  // An unreadable journal is removed too, so it is not tried again at the next start; the result
  // is false then.
  platform::RemoveFile(kBasicSettingsJournal);
  return copy.has_value();
}

}  // namespace screens
