// The lines each backup action writes, for the floppy drive and the USB
// stick, against the batch files the DOS console wrote.
#include "service/backup_batch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/backup_batch_files.h"

namespace {

using service::BackupAction;

const std::map<std::string, BackupAction> kActionOfEntry = {
    {"Backup system", BackupAction::BackupSystem},
    {"Backup programma's", BackupAction::BackupPrograms},
    {"Restore programma's", BackupAction::RestorePrograms},
    {"Install diskette", BackupAction::InstallDiskette},
    {"Update CPU-software", BackupAction::UpdateFirmware},
    {"USB stick aanzetten", BackupAction::UsbStickOn},
    {"USB stick uitzetten", BackupAction::UsbStickOff},
};

TEST(BackupBatch, EveryActionHasTheLinesOfTheDosConsole) {
  for (const auto& expected : test_support::ExpectedBatches()) {
    const BackupAction action = kActionOfEntry.at(expected.action);
    EXPECT_EQ(service::BatchLines(action, expected.usb_on), expected.lines)
        << expected.action << (expected.usb_on ? " with the USB stick" : " to the floppy drive");
  }
}

TEST(BackupBatch, TheTrailerEndsInItsLabel) {
  EXPECT_EQ(service::TrailerLines(), test_support::ExpectedTrailer());
}

}  // namespace
