// The batch file of the backup tab, C:\BIN\Temp.bat ($ZELO_ROOT/BIN/Temp.bat):
// the DOS commands of the chosen service action, every line ending in CR LF.
// The console does none of the copying itself; it writes the file and ends
// with exit code 19, and whatever started it (zelo-session on this PC)
// carries the file out and starts the console again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace service {

enum class BackupAction {
  BackupSystem,     // "Backup system"
  BackupPrograms,   // "Backup programma's"
  RestorePrograms,  // "Restore programma's"
  InstallDiskette,  // "Install diskette"
  UpdateFirmware,   // "Update CPU-software": no trailer
  UsbStickOn,       // "USB stick aanzetten"
  UsbStickOff,      // "USB stick uitzetten"
};

// The exit code that tells the starter to carry out the batch file.
constexpr int kBatchExitCode = 19;
// Set (to 1) by zelo-session for the console it starts. Without it the
// console, ending with kBatchExitCode, says on its error output where the
// batch file is and that zelo-session carries it out.
constexpr const char* kSessionVariable = "ZELO_SESSION";

// The action's own lines: to the floppy drive A: normally, to the USB stick
// D: when it is active.
std::vector<std::string> BatchLines(BackupAction action, bool usb_on);
// The five lines that end every batch file but the firmware update's.
const std::vector<std::string>& TrailerLines();

// $ZELO_ROOT/BIN/Temp.bat.
std::string TempBatPath();

// The batch file, written beside its final name and renamed over it when it
// is finished, so a starter never finds half a file. Failures end the
// console with "c:\BIN\Temp.bat"; opening while one is open with
// "file tempbat nog open".
void OpenTempBat();
void WriteTempBatLine(std::string_view text);
// The trailer lines, then the file is closed and the console ends with
// exit code 19 through its exit duties.
[[noreturn]] void FinishTempBat();
// The file as it stands (no trailer), then the end with exit code 19.
[[noreturn]] void EndWithTempBat();

// Writes the whole file of an action and ends the console (started by hand,
// after saying so on the error output).
[[noreturn]] void WriteBatchFileAndEnd(BackupAction action, bool usb_on);

}  // namespace service
