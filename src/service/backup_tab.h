// The "Backup" tab of the options menu: six service actions (system and
// program backups, restore, install, the unit's firmware update, the USB
// stick on or off), each of which writes the batch file of backup_batch.h
// and ends the console.
#pragma once

#include <cstdint>
#include <string_view>

#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace service {

ui::ScreenTable& BackupTable();

// The tab's handler: returns the key that leaves the tab, or does not
// return when an action was chosen (the console ends with exit code 19).
int16_t RunBackupTab(int16_t entry_index);

// At the first configuration load: without -u the firmware entry is hidden;
// without -s the USB entry is hidden; with -s alone the USB entry takes the
// firmware entry's place.
void ApplyBackupEntryVisibility();

// The tab's objects that take language messages.
ScreenLanguage BackupTabLanguage();
// The text of the USB stick entry (see UsbStickEntryText).
void ShowUsbStickEntry(std::string_view text);

}  // namespace service
